#pragma once
// The preview tool bar of the device-management pages (dialog 322); for now a panel that
// remembers which page's buttons it would show and, on the settings page (3), holds the tabs of
// the users and logs pages.

#include "foundation/LanTable.h"
#include "platform/WinTypes.h"
#include "widgets/EmptyPanel.h"

#include <QPushButton>

#include <algorithm>
#include <functional>

class TPreviewToolDlg : public QWidget {
public:
  static constexpr UINT IDD = 322;
  static constexpr int IDC_USER = 16222;
  static constexpr int IDC_LOG = 16199;

  explicit TPreviewToolDlg(QWidget* parent = nullptr) : QWidget(parent) {
    MakeEmptyPanel(this, "TPreviewToolDlg", SkinPalette::Caption);
    AddTab(IDC_USER, 10995, 5, 0);
    AddTab(IDC_LOG, 10999, 6, 1);
  }
  void ShowPage(int page) {
    m_nPage = page;
    for (QPushButton* tab : m_tabs)
      tab->setVisible(page == 3);
  }
  int Page() const { return m_nPage; }
  // Shows a page of the child view's management container.
  std::function<void(int page)> ShowManagementPage;

private:
  void AddTab(int id, int text, int page, int index) {
    auto* tab = new QPushButton(GetLanText(text), this);
    tab->setObjectName(QString::number(id));
    // Each tab as wide as its text, at least 140; the second follows the first.
    const int x = index == 0 ? 14 : m_tabs[0]->geometry().right() + 11;
    const int width = std::max(140, tab->sizeHint().width());
    tab->setGeometry(x, 14, width, 32);
    tab->hide();
    connect(tab, &QPushButton::clicked, this, [this, page] {
      if (ShowManagementPage)
        ShowManagementPage(page);
    });
    m_tabs[index] = tab;
  }

  int m_nPage = 0;
  QPushButton* m_tabs[2] = {};
};
