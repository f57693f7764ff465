/*
 * Carries changes in the state of devices and channels to the main tree's nodes, the preview
 * windows and the cache, and winds a node down before it is removed. An object leads to its node
 * through GetTreeItem and a node to its object through ItemObject; a channel leads to its window
 * through its window index or, failing that, a scan of the grid. The grid, cache and main tree are
 * looked up on each call and may be null. StopNodeVideo and AddNodeObjects walk the nodes, so they
 * must run while the branch still stands. IsShownToUser is the base of the access checks and
 * decides which log ReportObjectEvent uses.
 */
#include "device/tree/TreeNodeOps.h"

#include "device/DeviceCache.h"
#include "device/DeviceTreeMessages.h"
#include "device/IDevice.h"
#include "device/LoginThreads.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/TreeLinks.h"
#include "device/tree/QelTree.h"
#include "foundation/DebugTrace.h"
#include "foundation/OperationTable.h"
#include "platform/Format.h"

#include <algorithm>

namespace {

// Null for a null object, for one that is no CIDevice and for a device without a parent, so
// callers need a single test.
CIDevice* ParentOf(const CDeviceBase* channel) {
  const auto* device = dynamic_cast<const CIDevice*>(channel);
  return device ? device->GetParentDevice() : nullptr;
}

IPreviewWnd* PreviewWndOf(const CDeviceBase* object) {
  IVideoGrid* grid = GetVideoGrid();
  // A null object takes the index -1, the same value that stands for a channel without a window.
  const int index = object ? object->GetWndIndex() : -1;
  return grid && index != -1 ? grid->GetPreviewWnd(index) : nullptr;
}

// A device and its channel nodes' objects.
template <class Fn> void ForEachChildObject(const CDeviceBase* device, Fn fn) {
  // Visits direct children only and skips nodes without an object. The child count is read on each
  // round, so fn must not remove nodes: the one after a removed node would be missed.
  if (HTREEITEM node = device ? device->GetTreeItem() : nullptr)
    for (int i = 0; i < node->childCount(); ++i)
      if (CDeviceBase* child = TBaseTree::ItemObject(node->child(i)))
        fn(child);
}

void ReopenChannels(const CDeviceBase* device) {
  ForEachChildObject(device, [](CDeviceBase* channel) { ReopenPlayingChannel(channel); });
}

} // namespace

IPreviewWnd* WindowKeeping(const CDeviceBase* channel) {
  IVideoGrid* grid = GetVideoGrid();
  // The loop has no window count: it runs until GetPreviewWnd answers null, and that null is then
  // the result for a channel that no window keeps. A null channel is kept out because it would
  // match a window that shows nothing.
  for (int i = 0; grid && channel; ++i) {
    IPreviewWnd* window = grid->GetPreviewWnd(i);
    if (!window || window->ShownChannel() == channel)
      return window;
  }
  return nullptr;
}

void ReopenPlayingChannel(CDeviceBase* channel) {
  CIDevice* parent = ParentOf(channel);
  if (!parent || !ChannelPlays(channel))
    return;
  if (IPreviewWnd* window = PreviewWndOf(channel)) {
    // Both calls use the window found before the close, so the channel comes back in the same
    // place whatever the close does to its window index.
    window->CloseChannel();
    window->OpenChannel(channel);
  } else {
    parent->StopLiveView(long(channel->GetChannelNumber()));
  }
}

// The meaning of set depends on the status: for the first three any non-zero value selects the
// playing image, while recording asks for exactly 1. A playing channel with status 6 gets the
// recording image for set 1 and the playing image for set 2; when it does not play, the answer is
// -1.
int ChannelImageFor(int status, int set, bool playing) {
  switch (status) {
  case kChannelConnected:
  case kChannelConnecting:
  case kChannelLinked: return set ? kImageChannelPlaying : kImageChannelIdle;
  case kChannelReconnecting: return playing ? kImageChannelReconnecting : -1;
  case kChannelRecording:
    if (!playing)
      return -1;
    return set == 1 ? kImageChannelRecording : kImageChannelPlaying;
  default: return -1;
  }
}

// A channel without a parent device counts as not playing.
bool ChannelPlays(const CDeviceBase* channel) {
  const CIDevice* parent = ParentOf(channel);
  return parent && parent->IsPlaying(long(channel->GetChannelNumber())) != 0;
}

void ChangeChIcon(int status, CDeviceBase* channel, int set) {
  if (!channel)
    return;
  DebugTrace(u"ChangeChIcon[Name=%s  Status = %d Set = %d]\n", channel->GetDeviceName(), status,
             set);
  if (!channel->IsCamera())
    return;
  const bool playing = ChannelPlays(channel);
  const int image = ChannelImageFor(status, set, playing);
  // This only traces the case: ChannelImageFor has already answered -1 for it, so the node keeps
  // its image.
  if (status == kChannelReconnecting && !playing)
    DebugTrace(u"ChangeChIcon 设备已经停止了\n");
  TQelTree* tree = GetQelTree();
  if (image >= 0 && tree && channel->GetTreeItem())
    tree->SetItemImage(channel->GetTreeItem(), image);
}

void SetDeviceLinkIcon(CDeviceBase* device, TBaseTree* tree, int state) {
  if (!device || !IsAutoLoginType(device))
    return;
  HTREEITEM node = device->GetTreeItem();
  if (state == kLinkStateOnline) {
    if (tree && node)
      tree->SetItemImage(node, kImageDeviceOnline);
    // The flag is set even without a tree or node, so a device that is not listed still has the
    // right link state. A state other than the two leaves both image and flag alone.
    device->SetOnLine(1);
  } else if (state == kLinkStateOffline) {
    // The node keeps its expansion: a device that drops and returns leaves the tree as it was.
    if (tree && node)
      tree->SetItemImage(node, kImageDeviceOffline);
    device->SetOnLine(0);
  }
}

void PreviewAllDevices(TBaseTree* tree) {
  IVideoGrid* grid = GetVideoGrid();
  if (!tree || !grid || tree->topLevelItemCount() == 0)
    return;
  QTreeWidgetItem* first = tree->topLevelItem(0);
  // Only the direct children of the first top-level item are gone through. The preview mode is
  // read again on each round, so a group cycle that begins meanwhile ends the pass.
  for (int i = 0; i < first->childCount(); ++i) {
    CDeviceBase* object = TBaseTree::ItemObject(first->child(i));
    if (!object || TreeContext().PreviewMode.load() == kPreviewGroupCycle || object->IsRegion())
      return;
    if (!object->IsCamera() && !object->IsDevOnLine())
      return;
    SendMessage(grid->GridWindow(), WM_OPEN_DEVICE_VIDEO, reinterpret_cast<WPARAM>(object),
                kOpenVideoNextWindow);
  }
}

void PlayDeviceFromTree(CDeviceBase* object) {
  if (TQelTree* tree = GetQelTree())
    tree->OnDblClickItem(object);
}

CDeviceBase* RefreshDeviceNode(CDeviceBase* device) {
  TDeviceCache* cache = GetDeviceCache();
  if (!device || !cache)
    return device;
  // The database values must be in the object before the node text and the window titles are
  // renewed from it.
  cache->RefreshDeviceFromDatabase(device);
  if (HTREEITEM node = device->GetTreeItem())
    node->setText(0, device->GetDeviceName());
  ForEachChildObject(device, [](CDeviceBase* channel) {
    if (IPreviewWnd* window = PreviewWndOf(channel))
      window->UpdateTitle();
  });
  return device;
}

CDeviceBase* RefreshChannelNode(CDeviceBase* channel) {
  TDeviceCache* cache = GetDeviceCache();
  if (!channel || !cache)
    return channel;
  cache->RefreshChannelFromDatabase(channel);
  // The node keeps the channel prefix that every channel node shows.
  if (HTREEITEM node = channel->GetTreeItem()) {
    const QString name = channel->GetDeviceName();
    const QString prefix = ChannelNodeText(QString());
    // A name that already begins with the prefix is taken as it is, so the prefix is not shown
    // twice.
    node->setText(0, name.startsWith(prefix) ? name : prefix + name);
  }
  if (IPreviewWnd* window = PreviewWndOf(channel))
    window->UpdateTitle();
  return channel;
}

BOOL SetDeviceVtdu(UINT devId, UINT vtduId) {
  TDeviceCache* cache = GetDeviceCache();
  CDeviceBase* device = cache ? cache->FindDeviceByID(devId) : nullptr;
  if (!device)
    return FALSE;
  // An unchanged id counts as success and leaves playing video uninterrupted.
  if (device->GetVtduID() == vtduId)
    return TRUE;
  device->SetVtduID(vtduId);
  // The new id is stored first, so the channels are opened again with it in place.
  ReopenChannels(device);
  return TRUE;
}

BOOL ReopenDeviceChannels(UINT devId) {
  TDeviceCache* cache = GetDeviceCache();
  CDeviceBase* device = cache ? cache->FindDeviceByID(devId) : nullptr;
  if (!device)
    return FALSE;
  // Nothing is compared here, so each call interrupts the channels that play. TRUE means that the
  // device was found, not that a channel was reopened.
  ReopenChannels(device);
  return TRUE;
}

CDeviceBase* ClearChannelRecSchedule(UINT channelId) {
  TDeviceCache* cache = GetDeviceCache();
  CDeviceBase* channel = cache ? cache->FindChannelByID(channelId) : nullptr;
  if (channel)
    channel->SetRecScheduleID(0);
  // Null tells the caller that the cache does not hold the id.
  return channel;
}

CDeviceBase* ApplyRecSchedule(CDeviceBase* channel) {
  if (!channel)
    return nullptr;
  const auto& chosen = TreeContext().RecPlanScheduleID;
  // Without the hook the id becomes 0, the value that ClearChannelRecSchedule also sets.
  channel->SetRecScheduleID(UINT(chosen ? chosen() : 0));
  return channel;
}

void StopNodeVideo(HTREEITEM item) {
  if (!item)
    return;
  CDeviceBase* object = TBaseTree::ItemObject(item);
  if (object && object->IsCamera()) {
    // Every road that stops the video of a node removes it: its recordings end as deleted
    // before its window's close would end them as closed.
    TDeviceCache::CloseRecordings(dynamic_cast<CIDevice*>(object));
    CIDevice* parent = ParentOf(object);
    const long number = long(object->GetChannelNumber());
    // Without a parent the state is 0, which fails the range test below, so parent is not null
    // where StopLiveView is called.
    const int state = parent ? int(parent->GetConnectState(number)) : 0;
    if (state >= 1 && state <= 3) {
      if (IPreviewWnd* window = PreviewWndOf(object))
        window->CloseChannel();
      else
        parent->StopLiveView(number);
    }
    // Its open may still wait or have failed: the window must not keep an object that is
    // removed, and may be reused for another device.
    if (IPreviewWnd* window = WindowKeeping(object))
      window->CloseChannel();
    if (IViewGroups* groups = GetViewGroups();
        groups && groups->IsChannelInGroup(object->GetDevID()))
      groups->RemoveChannelFromGroups(object->GetDevID());
    const TTreeContext& context = TreeContext();
    int index = -1;
    // The hook fills index only as part of a successful find, so the close is tried after that
    // answer and not on the initial -1.
    if (context.FindMapVideoWnd && context.FindMapVideoWnd(object->GetDeviceGuid(), &index) &&
        context.CloseMapVideoWnd)
      context.CloseMapVideoWnd(index);
  }
  // The node's own video ends before that of its children. An area or device has no video of its
  // own here and just passes the call down.
  for (int i = 0; i < item->childCount(); ++i)
    StopNodeVideo(item->child(i));
}

void AddNodeObjects(HTREEITEM item, REMOVED_OBJECTS& removed) {
  if (!item)
    return;
  // A node's object is added ahead of those below it.
  removed.Add(TBaseTree::ItemObject(item));
  for (int i = 0; i < item->childCount(); ++i)
    AddNodeObjects(item->child(i), removed);
}

void RemoveHiddenObject(CDeviceBase* object) {
  TDeviceCache* cache = GetDeviceCache();
  if (!cache || !object || object->GetTreeItem())
    return;
  if (auto* device = dynamic_cast<CIDevice*>(object)) {
    if (device->IsRemoved())
      return;
    // The channels go while the device can still list them. The count is capped at kMaxChannels,
    // and empty or already removed slots are passed over, so no channel is removed twice.
    for (int i = 0; i < int(std::min<long>(device->GetChannelCount(), kMaxChannels)); ++i)
      if (CIDevice* channel = device->GetSubChannel(i); channel && !channel->IsRemoved())
        cache->RemoveDevice(channel);
  }
  cache->RemoveDevice(object);
}

bool IsShownToUser(const CDeviceBase* object) {
  if (!object)
    return false;
  if (TreeContext().IsAdministrator())
    return true;
  if (object->GetTreeItem())
    return true;
  // Only a channel may borrow its device's node; a device or area without its own node is not
  // shown.
  const auto* channel = object->IsCamera() ? dynamic_cast<const CIDevice*>(object) : nullptr;
  const CIDevice* device = channel ? channel->GetParentDevice() : nullptr;
  return device && device->GetTreeItem();
}

bool IsChannelIdShownToUser(UINT channelId) {
  // An administrator gets true without a lookup, even for an id that the cache does not hold. For
  // others an unknown id or an absent cache gives false.
  if (TreeContext().IsAdministrator())
    return true;
  TDeviceCache* cache = GetDeviceCache();
  return cache && IsShownToUser(cache->FindChannelByID(channelId));
}

bool IsDeviceIdShownToUser(UINT devId) {
  if (TreeContext().IsAdministrator())
    return true;
  TDeviceCache* cache = GetDeviceCache();
  return cache && IsShownToUser(cache->FindDeviceByID(devId));
}

std::vector<CDeviceBase*> ShownToUser(std::vector<CDeviceBase*> objects) {
  // The list was taken by value, so the filter works on this function's own vector.
  std::erase_if(objects, [](const CDeviceBase* object) { return !IsShownToUser(object); });
  return objects;
}

void ReportObjectEvent(const CDeviceBase* object, const QString& entry, int type, int subType,
                       const QString& popup) {
  const TTreeContext& context = TreeContext();
  const bool shown = IsShownToUser(object);
  // One of the two logs is chosen, not both, and a hook that is not installed is skipped. A null
  // object counts as not shown, so its entry goes to WriteUnownedLog.
  if (const auto& write = shown ? context.WriteLog : context.WriteUnownedLog)
    write(entry, type, subType);
  if (shown && !popup.isEmpty() && context.ShowInfo)
    context.ShowInfo(popup, QString());
}

QString DeviceOperationText(int operation, const QString& name, const QString& host, int port) {
  QString text;
  COperationTable::Global().GetText(operation, text);
  // An area has no address: it is named alone.
  if (host.isEmpty())
    return FormatText(u"%s\n%s", text, name);
  // Name "Gate", host "cam1" and port 8000 give the second line "Gate (cam1_8000)".
  return FormatText(u"%s\n%s (%s_%d)", text, name, host, port);
}

void WriteTreeOperation(const QString& text) {
  const TTreeContext& context = TreeContext();
  // The two hooks are independent: without a log the pop-up still appears. Access is not checked
  // here, unlike in ReportObjectEvent.
  if (context.WriteLog)
    context.WriteLog(text, 1, 10003);
  if (context.ShowInfo)
    context.ShowInfo(text, QString());
}
