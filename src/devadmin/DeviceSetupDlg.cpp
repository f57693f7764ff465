#include "devadmin/DeviceSetupDlg.h"

#include "devadmin/DeviceSetupForm.h"
#include "device/DeviceSetupWindow.h"
#include "device/IDevice.h"
#include "foundation/LanTable.h"

#include <QApplication>

namespace {

constexpr int kWidth = 520;
constexpr int kHeight = 300;

} // namespace

CDeviceSetupDlg::CDeviceSetupDlg(QWidget* parent) : CFramedDialog(parent) {
  setObjectName(QStringLiteral("CDeviceSetupDlg"));
  m_form = new CDeviceSetupForm(this);
  SetContent(m_form);
  resize(sizeHint().expandedTo(QSize(kWidth, kHeight)));
}

bool CDeviceSetupDlg::SetDevice(CIDevice* device) {
  setWindowTitle(QStringLiteral("%1 - %2").arg(GetLanText(10629), device->GetDeviceName()));
  return m_form->Attach(device->GetLoginHandle(), device->GetHostName()) && m_form->Refresh();
}

int ShowOwnDeviceSetup(CIDevice* device, QWidget* control) {
  CDeviceSetupDlg window(control ? control->window() : QApplication::activeWindow());
  if (!window.SetDevice(device))
    return 0;
  window.exec();
  return 1;
}

void InstallOwnDeviceSetup() { SetDeviceSetupWindow(ShowOwnDeviceSetup); }
