/*
 * Creates the pages, hands them to the container and joins them through a callback and one
 * record-plan object that the schedule editor and the container share.
 */
#include "shell/ManagementPages.h"

#include "devadmin/DeviceFormDlg.h"
#include "devadmin/DeviceMngDlg.h"
#include "events/RecPlanCfgDlg.h"
#include "events/SetAlarmLink.h"
#include "events/TimeScheduleDlg.h"

#include <QPointer>

void InstallAlarmAndSchedulePages(TDeviceMngDlg& container) {
  auto* alarms = new CSetAlarmLink;
  container.SetPage(1, alarms);
  // The container may call this after the page is destroyed; QPointer is null by then, so the
  // choice is ignored.
  container.SetAlarmLinkTarget([page = QPointer<CSetAlarmLink>(alarms)](CDeviceBase* object) {
    if (page)
      page->SetDevice(object);
  });
  auto* schedules = new TTimeScheduleDlg;
  auto* plan = new TRecPlanCfgDlg;
  schedules->SetRecPlanPage(plan);
  container.SetPage(4, schedules);
  container.SetPlanPage(plan);
}

void InstallScheduleArmingList() {
  TTimeScheduleDlg::SetArmingList([](QWidget* owner, int scheduleId) {
    TDeviceFormDlg dialog(owner);
    dialog.m_nMode = TDeviceFormDlg::kModeArming;
    dialog.m_nScheduleID = scheduleId;
    dialog.DoModal();
  });
}
