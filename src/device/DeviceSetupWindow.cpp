#include "device/DeviceSetupWindow.h"

namespace {

// Installed and used on the user-interface thread only.
DeviceSetupWindow& Installed() {
  static DeviceSetupWindow window;
  return window;
}

} // namespace

void SetDeviceSetupWindow(DeviceSetupWindow window) { Installed() = std::move(window); }

int ShowDeviceSetupWindow(CIDevice* device, QWidget* control) {
  const DeviceSetupWindow& window = Installed();
  return window && device ? window(device, control) : 0;
}
