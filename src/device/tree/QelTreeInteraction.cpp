// The main device tree's answers to the operator: double click, click, context menu, commands.
#include "device/tree/QelTree.h"

#include "device/DeviceCache.h"
#include "device/DeviceTreeMessages.h"
#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/TreeLinks.h"
#include "device/tree/QelTreeMenu.h"
#include "device/tree/TreeNodeOps.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "widgets/MyMessageBox.h"

namespace {

// The grid's most windows.
constexpr int kMaxPreviewWindows = 36;

// Gives the grid only while its window exists, and null otherwise, so callers test this one
// pointer before they send, select or open.
IVideoGrid* Grid() {
  IVideoGrid* grid = GetVideoGrid();
  return grid && IsWindow(grid->GridWindow()) ? grid : nullptr;
}

// The filter of SetDefenceOfSubtree. A node whose object fails it gets no update, but its children
// are still visited.
bool IsArmable(const CDeviceBase* object) {
  return object && (object->IsDvs() || object->IsIPCAM() || object->IsVornDev());
}

} // namespace

void TQelTree::OnDblClickItem(CDeviceBase* object) {
  // Reached from the auto-open of a device that logs in, too: only what this tree holds opens.
  if (!IsShownToUser(object) || !OpensVideoOnDoubleClick(object, TreeContext().PreviewMode.load()))
    return;
  // SendMessage returns only once the grid has handled the message, so the bare object pointer in
  // it never waits in a queue while the tree changes.
  if (IVideoGrid* grid = Grid())
    SendMessage(grid->GridWindow(), WM_OPEN_DEVICE_VIDEO, reinterpret_cast<WPARAM>(object),
                kOpenVideoCloseUpToSelected);
}

// An index of -1, for an object shown in no window, leaves the grid's selection as it is. A null
// object ends the same way, because WindowOfNode answers -1 for it.
void TQelTree::SelectWindowOf(CDeviceBase* object) {
  const int index = WindowOfNode(object);
  if (IVideoGrid* grid = Grid(); grid && index != -1)
    grid->SelectWindow(index);
}

void TQelTree::OnClickItem(CDeviceBase* object) { SelectWindowOf(object); }

// Gathers the state of the node and the user into a query and leaves the choice of items to
// QelTreeMenu. Selecting the node's window happens on the way, before the menu opens and even when
// the menu turns out empty.
void TQelTree::OnRClickItem(CDeviceBase* object) {
  if (!object)
    return;
  TREE_MENU_QUERY query;
  const TTreeContext& context = TreeContext();
  query.PreviewMode = context.PreviewMode.load();
  query.LiveViewRight = context.HasRight(kRightLiveView);
  HTREEITEM node = object->GetTreeItem();
  HTREEITEM second = SecondTopNode();
  if (!object->IsCamera() && !object->IsRegion()) {
    query.Kind = TreeNodeKind::Device;
    if (object->GetDevType() == DEVTYPE_VORN || object->GetDevType() == DEVTYPE_ONVIF)
      SelectWindowOf(object);
    // Only a direct child of the second top-level node counts; a device deeper below it gets no
    // removal item.
    query.UnderSecondTop = node && second && node->parent() == second;
  } else {
    query.Kind = object->IsCamera() ? TreeNodeKind::Camera : TreeNodeKind::Area;
    if (IVideoGrid* grid = Grid(); grid && object->GetWndIndex() != -1)
      grid->SelectWindow(object->GetWndIndex());
    query.IsSecondTop = object->IsRegion() && node && node == second;
    query.ParentPlays = ChannelPlays(object);
    query.StreamMode = int(object->GetPlayStreamMode());
  }
  TrackTreeMenu(GetSafeHwnd(), kTreeMenuWidth, QelTreeMenu(query));
}

void TQelTree::OnMenuCommand(UINT id, CDeviceBase* object) {
  IVideoGrid* grid = Grid();
  switch (id) {
  case ID_TREE_OPEN_SUB_STREAM:
  case ID_TREE_OPEN_THIRD_STREAM:
    if (!object)
      return;
    // The mode is set before the fall-through so that the object already carries it when the grid
    // opens it. It stays on the object afterwards, and ID_TREE_OPEN_VIDEO opens with whatever mode
    // was set last.
    object->SetPlayStreamMode(id == ID_TREE_OPEN_SUB_STREAM ? STREAM_SUB : STREAM_THIRD);
    [[fallthrough]];
  case ID_TREE_OPEN_VIDEO:
    if (grid && object)
      grid->OnOpenDevice(object, kOpenVideoCloseUpToSelected);
    return;
  case ID_TREE_CLOSE_VIDEO:
    // The window is asked what it shows before it is closed: the object's index alone does not
    // prove that the window still holds this object and not another.
    if (grid && object && object->GetWndIndex() != -1)
      if (IPreviewWnd* window = grid->GetPreviewWnd(object->GetWndIndex());
          window && window->ShownChannel() == object)
        window->CloseChannel();
    return;
  case ID_TREE_REMOVE_DEVICE: RemoveDeviceFromTree(object); return;
  case ID_TREE_DEFENCE_ON: DefenceOn(object); return;
  case ID_TREE_DEFENCE_OFF: DefenceOff(object); return;
  case ID_TREE_DEFENCE_ON_ALL:
  case ID_TREE_DEFENCE_OFF_ALL: {
    const int armed = id == ID_TREE_DEFENCE_ON_ALL ? 1 : 0;
    // OK arms or disarms the current node with everything below it. No leaves the current node out
    // and handles each child's subtree in a transaction of its own, so a failure under one child
    // does not undo the others. Any other answer changes nothing.
    const int answer = MyMessageBox::Show(GetLanText(armed ? 11118 : 11119), GetLanText(10292), 3);
    if (answer == IDOK)
      SetDefenceOfSubtree(GetCurrentItem(), armed);
    else if (answer == IDNO && GetCurrentItem())
      for (int i = 0; i < GetCurrentItem()->childCount(); ++i)
        SetDefenceOfSubtree(GetCurrentItem()->child(i), armed);
    return;
  }
  case ID_TREE_EXPAND_ALL:
    if (object)
      ExpandAll(object->GetTreeItem());
    return;
  case ID_TREE_OPEN_CHILDREN: OpenChildrenInWindows(GetCurrentItem()); return;
  case ID_TREE_CLOSE_CHILDREN: CloseChildrenWindows(GetCurrentItem()); return;
  default: return;
  }
}

BOOL TQelTree::IsFirstTopNodeEmpty() const {
  return topLevelItemCount() == 0 || topLevelItem(0)->childCount() == 0;
}

void TQelTree::ClearSecondTopNode() {
  HTREEITEM second = SecondTopNode();
  if (!second) {
    MyMessageBox::Show(GetLanText(11208), GetLanText(10292), 0);
    return;
  }
  // Order matters: the video stops while the nodes still lead to their objects, and the objects
  // are collected before DeleteNode takes the children away. The announcement comes last, when the
  // tree no longer shows them.
  StopNodeVideo(second);
  REMOVED_OBJECTS removed;
  removed.rowsDeleted = false;
  for (int i = 0; i < second->childCount(); ++i)
    AddNodeObjects(second->child(i), removed);
  DeleteNode(second);
  AnnounceDeviceRemoval(removed);
}

void TQelTree::OpenChildrenInWindows(HTREEITEM item) {
  IVideoGrid* grid = Grid();
  if (!grid || !item)
    return;
  int index = grid->SelectedWindow();
  // The window number advances with every child, even one that is skipped. With window 34 selected
  // and five children, the first two go to windows 34 and 35, and the loop ends at 36.
  for (int i = 0; i < item->childCount() && index < kMaxPreviewWindows; ++i, ++index) {
    CDeviceBase* child = ItemObject(item->child(i));
    IPreviewWnd* target = grid->GetPreviewWnd(index);
    if (!child || !target)
      continue;
    // Closing the old window first keeps a child from playing in two windows. A window that
    // meanwhile shows something else is left alone.
    if (child->GetWndIndex() != -1)
      if (IPreviewWnd* old = grid->GetPreviewWnd(child->GetWndIndex());
          old && old->ShownChannel() == child)
        old->CloseChannel();
    target->CloseChannel();
    target->OpenChannel(child);
  }
}

void TQelTree::CloseChildrenWindows(HTREEITEM item) {
  IVideoGrid* grid = Grid();
  for (int i = 0; grid && item && i < item->childCount(); ++i) {
    CDeviceBase* child = ItemObject(item->child(i));
    if (!child || child->GetWndIndex() == -1)
      continue;
    if (IPreviewWnd* window = grid->GetPreviewWnd(child->GetWndIndex());
        window && window->ShownChannel() == child)
      window->CloseChannel();
  }
}

bool TQelTree::AllowExpand(HTREEITEM item) { return ExpandableObject(ItemObject(item)); }

// Takes one device out of the tree and the cache after the operator confirms. A device without a
// node is ignored, and nothing changes before the OK.
void TQelTree::RemoveDeviceFromTree(CDeviceBase* device) {
  HTREEITEM node = device ? device->GetTreeItem() : nullptr;
  if (!node)
    return;
  if (MyMessageBox::Show(GetLanText(10042), GetLanText(10292), 1) != IDOK)
    return;
  StopNodeVideo(node);
  REMOVED_OBJECTS removed;
  removed.rowsDeleted = false;
  AddNodeObjects(node, removed);
  DeleteNode(node);
  // The neighbour has to be found while the node is still in the tree; after DeleteItem the node
  // pointer must not be used.
  HTREEITEM next = PreviousOrParent(node);
  DeleteItem(node);
  if (next)
    setCurrentItem(next);
  WriteTreeOperation(DeviceOperationText(10102, device->GetDeviceName(), device->GetHostName(),
                                         int(device->GetRTSPPort())));
  // The log line above reads the device's name, host and port, so it has to come before the cache
  // gives the device up. From here on the device pointer is not used again.
  if (TDeviceCache* cache = GetDeviceCache())
    cache->RemoveDevice(device);
  AnnounceDeviceRemoval(removed);
  if (next)
    OnClickItem(ItemObject(next));
}

void TQelTree::DefenceOn(CDeviceBase* device) { SetDefence(device, 1); }
void TQelTree::DefenceOff(CDeviceBase* device) { SetDefence(device, 0); }

// The row is written first and the object follows only if that worked, so a failed update leaves
// both at the old state. ScheduleID goes to 0 in both, whether the device is armed or disarmed.
void TQelTree::SetDefence(CDeviceBase* device, int armed) {
  if (!device)
    return;
  const QString sql = QStringLiteral("update DevMng set IsDefence=?, ScheduleID=? where DevID = ?");
  DebugTrace(u"Defence：%s\n", sql);
  if (!ExecuteSql(sql, {armed, 0, device->GetDevID()}))
    return;
  device->SetDefence(armed);
  device->SetDefenceScheduleID(0);
}

void TQelTree::SetDefenceOfSubtree(HTREEITEM item, int armed) {
  if (!item)
    return;
  // The objects are gathered before the transaction starts, so it spans only the updates, and a
  // subtree with nothing to arm opens none. The lambda receives itself as a parameter because it
  // cannot call itself by name.
  std::vector<CDeviceBase*> objects;
  const auto collect = [&objects](auto& self, QTreeWidgetItem* node) -> void {
    if (CDeviceBase* object = ItemObject(node); IsArmable(object))
      objects.push_back(object);
    for (int i = 0; i < node->childCount(); ++i)
      self(self, node->child(i));
  };
  collect(collect, item);
  const std::shared_ptr<db::Connection> connection = AppConnection();
  if (objects.empty() || !connection)
    return;
  // All rows change or none; the objects follow only a committed change.
  db::Transaction transaction(*connection);
  // One failed update returns before Commit, and no object has been touched by then.
  for (const CDeviceBase* object : objects)
    if (!ExecuteSql(QStringLiteral("update DevMng set IsDefence=?, ScheduleID=? where DevID = ?"),
                    {armed, 0, object->GetDevID()}))
      return;
  if (!transaction.Commit())
    return;
  for (CDeviceBase* object : objects) {
    object->SetDefence(armed);
    object->SetDefenceScheduleID(0);
  }
}
