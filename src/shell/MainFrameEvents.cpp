// The main frame's handling of the login threads' results: device icons in both trees, and the
// preview windows of the device's channels.
#include "shell/MainFrame.h"

#include "device/IDevice.h"
#include "device/LoginThreads.h"
#include "device/ObjectRegistry.h"
#include "device/TreeLinks.h"
#include "device/tree/ConfigTree.h"
#include "device/tree/QelTree.h"
#include "device/tree/TreeNodeOps.h"
#include "emap/DlgMapMng.h"
#include "events/ChannelLoop.h"
#include "foundation/DebugTrace.h"
#include "liveview/VideoMngDlg.h"
#include "shell/QelDvrClientApp.h"

#include <algorithm>
#include <utility>
#include <vector>

LRESULT CMainFrame::OnDeviceLoginResult(UINT message, CIDevice* device) {
  if (!device)
    return 0;
  if (message == WM_DEVICE_LOGIN_FAILED) {
    ShowLinkState(device, kLinkStateOffline);
    DebugTrace(u"CMainFrame: %s offline\n", device->GetDeviceName());
    return 0;
  }
  std::vector<CIDevice*> channels;
  if (!ChannelsOf(device, device->bIsVideoDevice() != 0, &channels))
    return 0;
  // Windows left by a lost login connect again, also those whose open failed while the device
  // was away (they keep the channel but no longer stand in its window index).
  // Closing and connecting moves no selection: the operator's stays where it was.
  bool kept = false;
  const int selected = m_grid ? m_grid->SelectedWindow() : -1;
  for (CIDevice* channel : channels)
    if (IPreviewWnd* window = WindowKeeping(channel)) {
      kept = true;
      m_reopened.insert(channel->GetGlobalID());
      window->CloseChannel();
      window->OpenChannel(channel);
    }
  if (kept && m_grid)
    m_grid->SelectWindow(selected);
  ShowLinkState(device, kLinkStateOnline);
  DebugTrace(u"CMainFrame: %s online\n", device->GetDeviceName());
  // A device that comes back is shown where it was; opened again it would close there and move
  // into the selected window.
  if (TheApp().m_SysConfig.DefaultOpenVideo == 0 || kept)
    return 0;
  if (TheApp().m_bWizardAdding == 0)
    PlayDeviceFromTree(device);
  else
    m_videoAfterWizard.push_back(device->GetGlobalID());
  return 0;
}

void CMainFrame::OpenVideoHeldByWizard() {
  const std::vector<unsigned long> held = std::exchange(m_videoAfterWizard, {});
  if (TheApp().m_SysConfig.DefaultOpenVideo == 0)
    return;
  for (const unsigned long id : held) {
    CIDevice* device = ChannelOfId(id);
    if (!device || device->IsRemoved() || !device->IsDevOnLine())
      continue;
    // The wizard's finish may have opened it already; opened again, it would close.
    std::vector<CIDevice*> channels;
    ChannelsOf(device, device->bIsVideoDevice() != 0, &channels);
    if (std::none_of(channels.begin(), channels.end(),
                     [](const CIDevice* channel) { return WindowKeeping(channel); }))
      PlayDeviceFromTree(device);
  }
}

// Every tree that shows the device: the main tree, the configuration tree and the map panel's.
void CMainFrame::ShowLinkState(CIDevice* device, int state) {
  SetDeviceLinkIcon(device, GetQelTree(), state);
  UpdateConfigTreeDeviceIcon(device, state);
  if (m_mapDlg)
    m_mapDlg->ShowDeviceState(device);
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
      KeepSelectionIfReopened(channel, false,
                              [&] { window->UpdateConnectState(channel, connected ? 1 : 0); });
  return 0;
}

// A window that connects moves the selection on, unless it only came back after a lost link; the
// link's report ends the coming back.
void CMainFrame::KeepSelectionIfReopened(CIDevice* channel, bool linked,
                                         const std::function<void()>& change) {
  const bool back = linked ? m_reopened.erase(channel->GetGlobalID()) > 0
                           : m_reopened.count(channel->GetGlobalID()) > 0;
  const int selected = m_grid ? m_grid->SelectedWindow() : -1;
  change();
  if (back && m_grid)
    m_grid->SelectWindow(selected);
}
