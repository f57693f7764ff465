/*
 * Fills a tree of check boxes from the main tree's first top-level node and reports which objects
 * are ticked. InitTree copies the nodes by one of two walks, CopyAll or CopyDevices; starting
 * ticks are set node by node during the first, and the base class then derives those of the nodes
 * above. The copies carry the main tree's own objects, so the Get methods, which share the walk in
 * Collect, hand out pointers that the tree does not own.
 */
#include "device/tree/CheckBoxTree.h"

#include "device/DeviceBase.h"
#include "device/TreeContext.h"
#include "device/tree/QelTree.h"
#include "foundation/DebugTrace.h"

namespace {

std::uintptr_t Ptr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// The device image of the full copy; the tree draws no images, so other types share it.
int CopyImage(const CDeviceBase* object) {
  if (object->IsRegion())
    return kImageArea;
  if (object->IsCamera())
    return kImageChannelIdle;
  return kImageDeviceOnline;
}

} // namespace

TCheckBoxTree::TCheckBoxTree(QWidget* parent) : TBaseTree(parent) {}

BOOL TCheckBoxTree::InitTree() {
  LoadSkinBackground();
  setRootIsDecorated(true);
  ClearNodes();
  QTreeWidgetItem* from = MainTreeFirstNode();
  if (!from)
    return FALSE;
  HTREEITEM top = CopyNode(from, nullptr, kImageArea);
  DebugTrace(u"TCheckBoxTree Item Name:%s hItem:0x%08X \n", top->text(0), Ptr(top));
  if (m_copyMode == kCopyAllNodes) {
    if (ChecksAtStart(ItemObject(from)))
      SetItemCheck(top, 1);
    CopyAll(from, top);
  } else
    CopyDevices(from, top, true);
  // The copy ticked single nodes only, so the nodes above them are brought in line here, once the
  // whole branch exists.
  DeriveBranchChecks(top);
  ExpandAll(top);
  return TRUE;
}

HTREEITEM TCheckBoxTree::CopyNode(QTreeWidgetItem* from, HTREEITEM to, int image) {
  HTREEITEM node = CopyNodeFrom(from, image, to);
  // Gives the copy its box, unchecked; without one GetItemCheck would answer -1.
  SetItemCheck(node, 0);
  return node;
}

bool InEditedRecSchedule(const CDeviceBase& object) {
  const auto& chosen = TreeContext().RecPlanScheduleID;
  const UINT schedule = UINT(chosen ? chosen() : 0);
  // The test against 0 keeps out channels without a schedule: with no hook set, the edited number
  // is 0 too and would match them.
  return object.IsCamera() && object.GetRecScheduleID() != 0 &&
         object.GetRecScheduleID() == schedule;
}

bool TCheckBoxTree::ChecksAtStart(const CDeviceBase* object) const {
  return object && (m_checkedAtStart ? m_checkedAtStart(*object) : InEditedRecSchedule(*object));
}

void TCheckBoxTree::CopyAll(QTreeWidgetItem* from, HTREEITEM to) {
  for (int i = 0; i < from->childCount(); ++i) {
    QTreeWidgetItem* child = from->child(i);
    const CDeviceBase* object = ItemObject(child);
    // A node without object is left out together with everything below it.
    if (!object)
      continue;
    HTREEITEM node = CopyNode(child, to, CopyImage(object));
    if (ChecksAtStart(object))
      SetItemCheck(node, 1);
    CopyAll(child, node);
  }
}

void TCheckBoxTree::CopyDevices(QTreeWidgetItem* from, HTREEITEM to, bool topLevel) {
  for (int i = 0; i < from->childCount(); ++i) {
    QTreeWidgetItem* child = from->child(i);
    const CDeviceBase* object = ItemObject(child);
    if (!object)
      continue;
    // In a mode such as 2, an own device directly below the top node is skipped, while one inside
    // a sub-area is copied, because the recursion passes false for topLevel.
    const bool ownDevice = object->IsVornDev() && (m_copyMode == kCopyDevices || !topLevel);
    if (!object->IsDvs() && !object->IsIPCAM() && !object->IsRegion() && !ownDevice)
      continue;
    HTREEITEM node = CopyNode(child, to, object->IsRegion() ? kImageArea : kImageDeviceOnline);
    if (object->IsRegion())
      CopyDevices(child, node, false);
  }
}

template <class Match>
void TCheckBoxTree::Collect(QTreeWidgetItem* item, std::vector<CDeviceBase*>& out,
                            Match match) const {
  // Unticked nodes are searched below as well. A partly checked node counts as 1, so
  // GetCheckedItems also returns the areas and devices above a ticked channel.
  for (int i = 0; i < item->childCount(); ++i) {
    QTreeWidgetItem* child = item->child(i);
    if (CDeviceBase* object = ItemObject(child);
        object && GetItemCheck(child) == 1 && match(object))
      out.push_back(object);
    Collect(child, out, match);
  }
}

void TCheckBoxTree::GetCheckedCameras(std::vector<CDeviceBase*>& out) const {
  Collect(invisibleRootItem(), out, [](const CDeviceBase* o) { return o->IsCamera() != 0; });
}

void TCheckBoxTree::GetCheckedItems(std::vector<CDeviceBase*>& out) const {
  Collect(invisibleRootItem(), out, [](const CDeviceBase*) { return true; });
}

void TCheckBoxTree::GetCheckedIPCams(std::vector<CDeviceBase*>& out) const {
  Collect(invisibleRootItem(), out, [](const CDeviceBase* o) { return o->IsIPCAM() != 0; });
}

BOOL TCheckBoxTree::IsItemChecked(HTREEITEM item) const {
  const CDeviceBase* object = ItemObject(item);
  if (object)
    DebugTrace(u"TCheckBoxTree Item name: %s, RecScheduleID:%d, hItem:0x%08X \n",
               object->GetDeviceName(), object->GetRecScheduleID(), Ptr(item));
  return GetItemCheck(item) == 1;
}
