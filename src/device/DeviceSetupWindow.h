#pragma once
// The window in which a device shows its own setup (the adapters' CIDevice::ShowSetup): device
// administration installs it at start-up; without it no device has a setup of its own.

#include <functional>

class CIDevice;
class QWidget;

// Shows the setup of the device modally over the window of the configuration control it was
// handed: 1 when it was shown, 0 when the device cannot be reached (nothing is shown then).
using DeviceSetupWindow = std::function<int(CIDevice* device, QWidget* control)>;

void SetDeviceSetupWindow(DeviceSetupWindow window);
// The installed window's answer; 0 without one.
int ShowDeviceSetupWindow(CIDevice* device, QWidget* control);
