#pragma once
// A tree whose items can be dragged out of it. A drag released outside the tree's window posts
// WM_TREE_ITEM_DROP to the parent window with the dragged item's drop handle as wParam and -1 as
// lParam; the receiver looks the item up with DroppedItem and takes the drop point from the
// cursor. A click on no item neither selects nor focuses.

#include "platform/WinTypes.h"
#include "widgets/TreeDrag.h"

#include <QPersistentModelIndex>
#include <QTreeWidget>

#include <map>

class TDragTreeCtrl : public QTreeWidget {
  Q_OBJECT

public:
  explicit TDragTreeCtrl(QWidget* parent = nullptr);

  void EnableDrag(BOOL enable) { dragEnabled_ = enable != FALSE; }
  BOOL IsDragEnabled() const { return dragEnabled_; }
  bool IsDragging() const { return drag_.IsDragging(); }
  QTreeWidgetItem* GetDragItem() const { return drag_.Item(); }
  QWidget* GetDragImage() const { return drag_.Image(); }
  // The item of a posted drop handle; null once the item left the tree (a refill, a deletion).
  QTreeWidgetItem* DroppedItem(WPARAM handle) const;

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  virtual void OnBeginDrag(QTreeWidgetItem* item, QPoint globalPos);

private:
  WPARAM DropHandle(QTreeWidgetItem* item);

  bool dragEnabled_ = true;
  TreeDrag drag_;
  // The items of the latest drops, by handle; a handle is never given twice.
  std::map<WPARAM, QPersistentModelIndex> drops_;
  WPARAM lastHandle_ = 0;
};
