#pragma once
// The device-management container (dialog 157) with its two groups of pages (0 devices, 1 alarm
// linkage; 2 groups, 3 paths, 4 record schedules, 5 users, 6 logs). Pages of later subsystems
// are handed in by the window that owns the container; a page without a widget shows the empty
// panel.

#include "platform/WinTypes.h"
#include "widgets/EmptyPanel.h"

#include <array>

class TDeviceMngDlg : public QWidget {
public:
  static constexpr UINT IDD = 157;
  static constexpr int kPageCount = 7;

  explicit TDeviceMngDlg(QWidget* parent = nullptr) : QWidget(parent) {
    MakeEmptyPanel(this, "TDeviceMngDlg");
  }
  // The container takes the page as its child, hidden until its page shows.
  void SetPage(int page, QWidget* widget) {
    if (page < 0 || page >= kPageCount)
      return;
    m_pages[size_t(page)] = widget;
    widget->setParent(this);
    widget->setGeometry(rect());
    widget->setVisible(page == m_nCurPage);
  }
  QWidget* Page(int page) const {
    return page >= 0 && page < kPageCount ? m_pages[size_t(page)] : nullptr;
  }
  void ShowPage(int page) {
    m_nCurPage = page;
    (page > 1 ? m_nLastHighPage : m_nLastLowPage) = page;
    for (int i = 0; i < kPageCount; ++i)
      if (QWidget* widget = m_pages[size_t(i)])
        widget->setVisible(i == page);
  }

  int m_nCurPage = 0;
  int m_nLastLowPage = 0;  // the last page among 0 and 1
  int m_nLastHighPage = 3; // the last page above 1

protected:
  void resizeEvent(QResizeEvent*) override {
    for (QWidget* widget : m_pages)
      if (widget)
        widget->setGeometry(rect());
  }

private:
  std::array<QWidget*, kPageCount> m_pages{};
};
