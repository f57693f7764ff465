/*
 * Brings a device or channel to life in the running program: it builds the object, lists it in the
 * device cache, hangs a node for it in the main tree and links node and object both ways. For a
 * new device InsertDev has to come first, because InsertAvChannel attaches its channel to that
 * device object and to the node it holds.
 */
#include "device/tree/DeviceInsertion.h"

#include "device/DeviceCache.h"
#include "device/ObjectRegistry.h"
#include "device/tree/QelTree.h"
#include "device/tree/TreeNodeOps.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"

namespace {

std::uintptr_t ItemPtr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

} // namespace

CIDevice* InsertDev(const _tagDEV_DATA* record, int type, HTREEITEM parent) {
  TDeviceCache* cache = GetDeviceCache();
  if (!cache || !IsDeviceClassType(type))
    return nullptr;
  CIDevice* device = cache->CreateDevice(type, record);
  if (!device)
    return nullptr;
  if (type == DEVTYPE_VORN || type == DEVTYPE_TOPSEE) {
    // A failed update is reported and leaves the object unarmed; the insertion goes on.
    if (ExecuteSql(QStringLiteral("update DevMng set IsDefence=? where DevID = ?"),
                   {1, device->GetDevID()}))
      device->SetDefence(1);
  }
  cache->AddDevice(device);
  TQelTree* tree = GetQelTree();
  HTREEITEM node = nullptr;
  if (tree) {
    node = tree->InsertNode(device->GetDeviceName(), kImageDeviceOffline, parent);
    TBaseTree::SetItemObject(node, device);
  }
  // Stored even when null: without a registered main tree the device lives in the cache with no
  // node.
  device->SetTreeItem(node);
  SetDeviceLinkIcon(device, tree, kLinkStateOffline);
  DebugTrace(u"\n InsertDev Name = %s hItem = %0x  parentItem = %0x pDevice = %0x\n",
             device->GetDeviceName(), ItemPtr(node), ItemPtr(parent), ItemPtr(device));
  return device;
}

CIDevice* InsertAvChannel(const _tagDEV_DATA* record, CIDevice* device) {
  TDeviceCache* cache = GetDeviceCache();
  if (!cache || !device)
    return nullptr;
  // With false, a parent type missing from the factory's list yields null, whereas the tree's own
  // load passes true and gets a fallback object.
  CIDevice* channel = MakeChannelObject(device->GetDevType(), record, false);
  if (!channel)
    return nullptr;
  channel->SetParentDevice(device);
  device->SetSubChannel(channel, -1);
  cache->AddDevice(channel);
  const QString text = ChannelNodeText(channel->GetDeviceName());
  HTREEITEM node = nullptr;
  // A device without a node still gets its channel, in the cache and as a sub-channel.
  if (TQelTree* tree = GetQelTree(); tree && device->GetTreeItem()) {
    node = tree->InsertNode(text, kImageChannelIdle, device->GetTreeItem());
    TBaseTree::SetItemObject(node, channel);
  }
  channel->SetTreeItem(node);
  DebugTrace(u"\n InsertAvChannel Name = %s hItem = %0x  parentItem = %0x pDevice = %0x\n", text,
             ItemPtr(node), ItemPtr(device->GetTreeItem()), ItemPtr(channel));
  return channel;
}
