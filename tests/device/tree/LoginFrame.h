#pragma once
// The main frame's part in the device-tree tests: login messages set the device icons of the main
// tree and of the device-management tree; channel-open results reach the preview windows of the
// device's channels.

#include "device/LoginThreads.h"
#include "device/ObjectRegistry.h"
#include "device/tree/ConfigTree.h"
#include "device/tree/QelTree.h"
#include "device/tree/TreeNodeOps.h"
#include "liveview/VideoMngDlg.h"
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
    if (message == WM_CHANNEL_OPEN_OK || message == WM_CHANNEL_OPEN_FAILED)
      OnChannelOpen(dynamic_cast<CIDevice*>(device), message == WM_CHANNEL_OPEN_OK);
    return 0;
  }

private:
  static void OnChannelOpen(CIDevice* device, bool connected) {
    for (int i = 0; device && i < int(device->GetChannelCount()); ++i)
      if (CIDevice* channel = device->GetSubChannel(i))
        if (CVideoPViewDlg* window = GetPreviewWnd(channel->GetWndIndex());
            window && window->ShownChannel() == channel)
          window->UpdateConnectState(channel, connected ? 1 : 0);
  }
};
