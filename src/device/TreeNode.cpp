/*
 * Deleting a node clears its keeper's link, and From checks the item type before it casts.
 */
#include "device/TreeNode.h"

#include "device/DeviceBase.h"

TTreeNode::TTreeNode(const QString& text) : QTreeWidgetItem(QStringList(text), kType) {}

TTreeNode::~TTreeNode() {
  if (m_keeper)
    m_keeper->SetTreeItem(nullptr);
}

TTreeNode* TTreeNode::From(QTreeWidgetItem* item) {
  return item && item->type() == kType ? static_cast<TTreeNode*>(item) : nullptr;
}
