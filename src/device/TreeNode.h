#pragma once
// A node of a device tree. An object that keeps its node (CDeviceBase::SetTreeItem) and the node
// know each other, and whichever goes first tells the other: a tree cleared, reloaded or destroyed
// leaves no object with a freed node, and a freed area leaves no node reaching back to it. Every
// holder of a node asks the object for it (GetTreeItem) when it needs it, never keeps it.

#include <QTreeWidgetItem>

class CDeviceBase;

class TTreeNode : public QTreeWidgetItem {
public:
  static constexpr int kType = QTreeWidgetItem::UserType + 92;

  explicit TTreeNode(const QString& text);
  ~TTreeNode() override;
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  // The node as a device tree's node, or null for another kind of item.
  static TTreeNode* From(QTreeWidgetItem* item);
  // The object that keeps this node, or null.
  CDeviceBase* Keeper() const { return m_keeper; }

private:
  friend class CDeviceBase;
  CDeviceBase* m_keeper = nullptr;
};
