#pragma once
// The alarm container (dialog 196) of the device-management dialog: tab 0 the channel linkage
// page, tab 1 the linkage plan editor.

#include "platform/WinTypes.h"

#include <QWidget>

class CAlarmLink;
class CDeviceBase;
class QTabBar;
class TAlarmScheduleDlg;

class CSetAlarmLink : public QWidget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 196;
  static constexpr int IDC_TAB = 16188;

  explicit CSetAlarmLink(QWidget* parent = nullptr);

  // The device, channel or null (an area) chosen in the device-management tree.
  void SetDevice(CDeviceBase* object);
  void ShowTab(int tab);

  QTabBar* Tabs() const { return m_tabs; }
  CAlarmLink* LinkPage() const { return m_link; }
  TAlarmScheduleDlg* PlanPage() const { return m_plans; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QTabBar* m_tabs = nullptr;
  CAlarmLink* m_link = nullptr;
  TAlarmScheduleDlg* m_plans = nullptr;
};
