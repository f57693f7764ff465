#pragma once
// The device-add dialog (1739) of the device page: a tab strip over the LAN search page and the
// back-connect page, which it builds; SetPage replaces one. A hidden page keeps what it holds.

#include "platform/WinTypes.h"

#include <QWidget>

class QTabBar;

class CDlgDeviceAdd : public QWidget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 1739;
  static constexpr int IDC_TAB = 16281;

  explicit CDlgDeviceAdd(QWidget* parent = nullptr);

  // Page 0 the LAN search, 1 back-connect; the dialog takes the widget as its child.
  void SetPage(int index, QWidget* page);
  QWidget* Page(int index) const { return index == 0 ? m_search : index == 1 ? m_back : nullptr; }
  QTabBar* Tabs() const { return m_tabs; }
  void OnTabSelChange();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void PlacePages();

  QTabBar* m_tabs = nullptr;
  QWidget* m_search = nullptr;
  QWidget* m_back = nullptr;
};
