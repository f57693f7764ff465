// The main frame's handling of the login threads' results: device icons in both trees, and the
// preview windows of the device's channels.
#include "shell/MainFrame.h"

#include "device/IDevice.h"
#include "device/LoginThreads.h"
#include "device/ObjectRegistry.h"
#include "device/tree/ConfigTree.h"
#include "device/tree/QelTree.h"
#include "device/TreeLinks.h"
#include "device/tree/TreeNodeOps.h"
#include "events/ChannelLoop.h"
#include "foundation/DebugTrace.h"
#include "liveview/VideoMngDlg.h"
#include "shell/QelDvrClientApp.h"

#include <vector>

LRESULT CMainFrame::OnDeviceLoginResult(UINT message, CIDevice* device) {
  if (!device)
    return 0;
  if (message == WM_DEVICE_LOGIN_FAILED) {
    SetDeviceLinkIcon(device, GetQelTree(), kLinkStateOffline);
    UpdateConfigTreeDeviceIcon(device, kLinkStateOffline);
    DebugTrace(u"CMainFrame: %s offline\n", device->GetDeviceName());
    return 0;
  }
  std::vector<CIDevice*> channels;
  if (!ChannelsOf(device, device->bIsVideoDevice() != 0, &channels))
    return 0;
  // Windows left by a lost login connect again, also those whose open failed while the device
  // was away (they keep the channel but no longer stand in its window index).
  for (CIDevice* channel : channels)
    if (IPreviewWnd* window = WindowKeeping(channel)) {
      window->CloseChannel();
      window->OpenChannel(channel);
    }
  SetDeviceLinkIcon(device, GetQelTree(), kLinkStateOnline);
  UpdateConfigTreeDeviceIcon(device, kLinkStateOnline);
  DebugTrace(u"CMainFrame: %s online\n", device->GetDeviceName());
  if (TheApp().m_SysConfig.DefaultOpenVideo != 0 && TheApp().m_bWizardAdding == 0)
    PlayDeviceFromTree(device);
  return 0;
}

LRESULT CMainFrame::OnChannelOpenResult(UINT message, CIDevice* device, long channel) {
  if (!device)
    return 0;
  const bool connected = message == WM_CHANNEL_OPEN_OK;
  const bool hasChannels = connected ? device->bIsVideoDevice() != 0 : HasTypedChannels(device);
  std::vector<CIDevice*> channels;
  if (!ChannelsOf(device, hasChannels, &channels))
    return 0;
  if (hasChannels && channel > long(channels.size()))
    return 0;
  if (hasChannels && channel >= 1)
    channels = {channels[size_t(channel - 1)]};
  for (CIDevice* channel : channels)
    if (CVideoPViewDlg* window = WindowShowing(channel))
      window->UpdateConnectState(channel, connected ? 1 : 0);
  return 0;
}
