/*
 * Guards the alarm trigger slots against bad kinds and keeps the two-way link between an object
 * and its tree node, where node->m_keeper and the object's m_treeNode must name each other.
 */
#include "device/DeviceBase.h"

#include "device/TreeNode.h"
#include "foundation/DebugTrace.h"

#include <type_traits>

namespace {
// Taken from the record's own array, so the bounds check follows a change of its size.
constexpr int kTriggerKinds = int(std::extent_v<decltype(_tagDEV_DATA::TriggerID)>);
bool IsTriggerKind(int kind) { return kind >= 0 && kind < kTriggerKinds; }
} // namespace

UINT CDeviceBase::GetAlarmTriggerID(int kind) const {
  return IsTriggerKind(kind) ? m_data.TriggerID[kind] : 0;
}

int CDeviceBase::SetAlarmTriggerID(int kind, UINT id) {
  if (!IsTriggerKind(kind))
    return 0;
  m_data.TriggerID[kind] = id;
  return 1;
}

// Unlinks the node, which would otherwise keep a pointer to the destroyed object.
CDeviceBase::~CDeviceBase() { SetTreeItem(nullptr); }

void CDeviceBase::SetTreeItem(HTREEITEM item) {
  TTreeNode* node = TTreeNode::From(item);
  if (item && !node)
    DebugTrace(u"SetTreeItem: %s: not a device tree's node, not kept\n", GetDeviceName());
  if (node == m_treeNode)
    return;
  if (m_treeNode && m_treeNode->m_keeper == this)
    m_treeNode->m_keeper = nullptr;
  m_treeNode = node;
  if (!node)
    return;
  // One keeper a node: an object that kept it before lets it go.
  if (node->m_keeper && node->m_keeper != this)
    node->m_keeper->m_treeNode = nullptr;
  node->m_keeper = this;
}

HTREEITEM CDeviceBase::GetTreeItem() const { return m_treeNode; }
