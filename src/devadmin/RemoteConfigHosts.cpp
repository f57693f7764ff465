/*
 * Opens the configuration window that a remote-configuration request names and hands these openers
 * to the dispatch. Most families get a dialog that lives on the stack for one modal call. The
 * surveillance control is different: it stays open without blocking, one per entry point, and is
 * kept in a static slot between requests. SurveillanceControlStep decides from that slot whether
 * the control is reused, made again or left alone.
 */
#include "devadmin/RemoteConfigHosts.h"

#include "adapters/ZelkSdk.h"
#include "devadmin/ConfigModule.h"
#include "devadmin/DMSRemoteCfgDlg.h"
#include "devadmin/DeviceSetupDlg.h"
#include "devadmin/DlgDVRConfig.h"
#include "devadmin/DlgXMConfig.h"
#include "devadmin/RemoteCfgDlg.h"
#include "devadmin/Surveillancectrlctrl1.h"
#include "devadmin/TsConfig.h"
#include "device/ObjectRegistry.h"
#include "platform/WindowMessages.h"

#include <QApplication>
#include <QPointer>

namespace {

constexpr long kSurveillanceMode = 101;

// made stays true once a creation was tried, while the QPointer turns null by itself when the
// control is destroyed. Together they tell "never made" from "made and lost".
struct ControlSlot {
  bool made = false;
  QPointer<CSurveillancectrlctrl1> control;
};

// The entry's numeric value is the index, so an entry point added to RemoteConfigEntry needs a
// larger array here.
ControlSlot& SlotOf(RemoteConfigEntry entry) {
  static ControlSlot entrySlots[3];
  return entrySlots[int(entry)];
}

QWidget* MainWindow() { return dynamic_cast<QWidget*>(TargetFromHandle(GetMainWindow())); }

void ShowSurveillanceControl(const REMOTE_CONFIG_REQUEST& request) {
  ControlSlot& slot = SlotOf(request.Entry);
  switch (SurveillanceControlStep(request.Entry, slot.made, !slot.control.isNull())) {
  case ControlStep::Nothing: return;
  case ControlStep::Create: {
    delete slot.control.data();
    // Set before the creation, so a failed attempt counts too: the preview entry then gets Nothing
    // on its next request.
    slot.made = true;
    QWidget* main = MainWindow();
    slot.control = qobject_cast<CSurveillancectrlctrl1*>(
        CreateSetupComponent(QString::fromLatin1(kSurveillanceClassId), main, nullptr));
    if (!slot.control)
      return;
    // A small window of its own, owned by the main window.
    slot.control->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    QRect rect = SurveillanceControlRect(request.Entry);
    // The rectangle is in the main window's coordinates, but a tool window is placed in screen
    // coordinates. Without a main window the values are used as they are.
    if (main)
      rect.moveTopLeft(main->mapToGlobal(rect.topLeft()));
    slot.control->setGeometry(rect);
    slot.control->show();
    break;
  }
  case ControlStep::Use: break;
  }
  CSurveillancectrlctrl1* control = slot.control;
  // Runs for a reused control as well, so each request sets the mode and logs in again with its
  // own device's data.
  control->SetProperty(2, kSurveillanceMode);
  if (control->Login(request.HostName, request.Port, request.UserName, request.Password, 0))
    control->ShowConfig();
}

} // namespace

// For example, made = true and alive = false gives Nothing for Preview but Create for the other
// entries; alive = true gives Use whatever the entry.
ControlStep SurveillanceControlStep(RemoteConfigEntry entry, bool made, bool alive) {
  if (alive)
    return ControlStep::Use;
  // The preview menu never makes a second control after its first lost its window.
  return entry == RemoteConfigEntry::Preview && made ? ControlStep::Nothing : ControlStep::Create;
}

QRect SurveillanceControlRect(RemoteConfigEntry entry) {
  // QRect built from two corner points includes both, so 100 to 159 is 60 pixels wide and 100 to
  // 144 is 45 high. The other entries get the same size at the origin.
  return entry == RemoteConfigEntry::Tree ? QRect(QPoint(100, 100), QPoint(159, 144))
                                          : QRect(QPoint(0, 0), QPoint(59, 44));
}

CSurveillancectrlctrl1* SurveillanceControlOf(RemoteConfigEntry entry) {
  return SlotOf(entry).control;
}

int OpenRemoteConfigHost(const REMOTE_CONFIG_REQUEST& request) {
  QWidget* owner = QApplication::activeWindow();
  switch (request.Host) {
  case RemoteConfigHost::DvrConfig: {
    CDlgDVRConfig host(owner);
    host.SetDeviceInfo(request.HostName, int(request.Port), request.UserName, request.Password);
    host.DoModal();
    return 1;
  }
  case RemoteConfigHost::TopSeeConfig: {
    CRemoteCfgDlg host(request.Device, ConfigLanguageIndex(), owner);
    host.DoModal();
    return 1;
  }
  // The 1 says that this family has a window here, not that the control was created or its login
  // succeeded.
  case RemoteConfigHost::SurveillanceControl: ShowSurveillanceControl(request); return 1;
  case RemoteConfigHost::XMConfig: {
    DlgXMConfig host(owner);
    host.SetDeviceInfo(request.LoginHandle, request.HostName, request.UserName, request.Password,
                       int(request.Port));
    host.DoModal();
    return 1;
  }
  case RemoteConfigHost::TsConfig: {
    CTsConfig host(owner);
    host.SetDeviceInfo(request.HostName, int(request.Port), request.UserName, request.Password);
    host.DoModal();
    return 1;
  }
  case RemoteConfigHost::DmsRemoteConfig: {
    CDMSRemoteCfgDlg host(owner);
    host.SetDeviceInfo(request.LoginHandle, request.UserName, request.Password, request.StreamMode);
    host.DoModal();
    return 1;
  }
  default: return 0;
  }
}

void InstallRemoteConfigHosts() {
  REMOTE_CONFIG_SERVICES services;
  services.GetServerConfig = [](long handle, DWORD command, void* buffer, DWORD length) {
    return ZELK_GetServerConfig(handle, command, buffer, length);
  };
  services.OpenHost = OpenRemoteConfigHost;
  SetRemoteConfigServices(services);
  InstallOwnDeviceSetup();
}
