#pragma once
// The configuration window of the system's own devices (the device's own setup, which the
// original showed in the device-management container's configuration control): the settings
// page on the device's own login, reading and writing its name and video standard with the
// device's configuration commands. The window does not close the device's login.

#include "widgets/FramedDialog.h"

class CDeviceSetupForm;
class CIDevice;

class CDeviceSetupDlg : public CFramedDialog {
  Q_OBJECT

public:
  explicit CDeviceSetupDlg(QWidget* parent = nullptr);

  // Takes the device's login and reads its settings; false when the device is not logged in or
  // does not answer.
  bool SetDevice(CIDevice* device);
  CDeviceSetupForm* Form() const { return m_form; }

private:
  CDeviceSetupForm* m_form = nullptr;
};

// The device's setup window, shown modally over the active window: 1 when it was shown, 0 when
// the device cannot be reached.
int ShowOwnDeviceSetup(CIDevice* device, QWidget* control);
// Installs ShowOwnDeviceSetup as the window of every device's own setup.
void InstallOwnDeviceSetup();
