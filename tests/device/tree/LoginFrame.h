#pragma once
// The main frame's part in the device-tree tests: login messages set the device icons of the main
// tree and of the device-management tree.

#include "device/LoginThreads.h"
#include "device/ObjectRegistry.h"
#include "device/tree/ConfigTree.h"
#include "device/tree/QelTree.h"
#include "device/tree/TreeNodeOps.h"
#include "platform/WindowMessages.h"

class LoginFrame : public MessageTarget {
public:
  LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override {
    auto* device = reinterpret_cast<CDeviceBase*>(lParam);
    const int state = message == WM_DEVICE_LOGIN_OK       ? kLinkStateOnline
                      : message == WM_DEVICE_LOGIN_FAILED ? kLinkStateOffline
                                                          : 0;
    if (state) {
      SetDeviceLinkIcon(device, GetQelTree(), state);
      UpdateConfigTreeDeviceIcon(device, state);
    }
    return 0;
  }
};
