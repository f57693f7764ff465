#include "widgets/DragTreeCtrl.h"

#include "widgets/ControlWindow.h"
#include "widgets/WidgetMessages.h"

#include <QMouseEvent>

TDragTreeCtrl::TDragTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // A click takes the focus only when it lands on an item (the press handler gives it).
  setFocusPolicy(Qt::TabFocus);
}

void TDragTreeCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return QTreeWidget::mousePressEvent(event);
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  if (!item)
    return;
  setCurrentItem(item);
  setFocus(Qt::MouseFocusReason);
  drag_.Press(item, event->position().toPoint());
  QTreeWidget::mousePressEvent(event);
}

void TDragTreeCtrl::OnBeginDrag(QTreeWidgetItem* item, QPoint globalPos) {
  // A drag that could not end (dragging switched off) never starts.
  if (!dragEnabled_ || drag_.TooSoonAfterClick())
    return;
  drag_.Begin(this, item, globalPos);
}

void TDragTreeCtrl::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  QTreeWidgetItem* pressed = nullptr;
  if ((event->buttons() & Qt::LeftButton) && drag_.BeginDragDue(pos, &pressed))
    OnBeginDrag(pressed, mapToGlobal(pos));
  if (dragEnabled_ && drag_.IsDragging()) {
    drag_.ShowImageAt(event->globalPosition().toPoint() - QPoint(4, 4));
    if (itemAt(pos))
      drag_.HideImage();
    return; // the drag owns the mouse: no selection follows it
  }
  QTreeWidget::mouseMoveEvent(event);
}

void TDragTreeCtrl::mouseReleaseEvent(QMouseEvent* event) {
  QTreeWidget::mouseReleaseEvent(event);
  drag_.Release();
  if (event->button() != Qt::LeftButton || !dragEnabled_ || !drag_.IsDragging())
    return;
  QTreeWidgetItem* item = drag_.End();
  const QRect window(mapToGlobal(QPoint(0, 0)), size());
  if (!window.contains(event->globalPosition().toPoint()))
    PostToParent(this, WM_TREE_ITEM_DROP, DropHandle(item), LPARAM(-1));
}

WPARAM TDragTreeCtrl::DropHandle(QTreeWidgetItem* item) {
  // Drops are taken at once; a few are kept for receivers that lag.
  constexpr size_t kKeptDrops = 8;
  while (drops_.size() >= kKeptDrops)
    drops_.erase(drops_.begin());
  drops_[++lastHandle_] = QPersistentModelIndex(indexFromItem(item));
  return lastHandle_;
}

QTreeWidgetItem* TDragTreeCtrl::DroppedItem(WPARAM handle) const {
  const auto found = drops_.find(handle);
  return found != drops_.end() && found->second.isValid() ? itemFromIndex(found->second) : nullptr;
}
