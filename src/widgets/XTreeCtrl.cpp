/*
 * Feeds a tree's mouse events into a TreeDrag, which decides when a drag is due and shows its
 * image. A left press selects the item and arms the drag, moves start it or carry the image, and a
 * left release ends it. While a drag runs, the base class sees no moves.
 */
#include "widgets/XTreeCtrl.h"

#include <QMouseEvent>

CXTreeCtrl::CXTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  // Expansion repaints the whole control once, after the item opened.
  connect(this, &QTreeWidget::itemExpanded, viewport(), qOverload<>(&QWidget::update));
}

BOOL CXTreeCtrl::SetBackgroundBitmap(const QString& path) {
  return SetBackgroundBitmap(QImage(path));
}

BOOL CXTreeCtrl::SetBackgroundBitmap(const QImage& bitmap) {
  if (bitmap.isNull())
    return FALSE;
  background_ = bitmap;
  QPalette p = viewport()->palette();
  // The viewport fills itself with its base brush, so the image becomes a repeated texture behind
  // the items.
  p.setBrush(QPalette::Base, QBrush(background_));
  viewport()->setPalette(p);
  return TRUE;
}

void CXTreeCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (item)
      setCurrentItem(item);
    drag_.Press(item, event->position().toPoint());
  }
  QTreeWidget::mousePressEvent(event);
}

void CXTreeCtrl::OnBeginDrag(QTreeWidgetItem* item, QPoint globalPos) {
  // BeginDragDue has already used up the press, so a refusal here lasts until the next click.
  if (!dragEnabled_ || drag_.TooSoonAfterClick() || !item || item->childCount() > 0)
    return;
  drag_.Begin(this, item, globalPos);
}

void CXTreeCtrl::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  QTreeWidgetItem* pressed = nullptr;
  if ((event->buttons() & Qt::LeftButton) && drag_.BeginDragDue(pos, &pressed))
    OnBeginDrag(pressed, mapToGlobal(pos));
  // The image ends up 12 pixels left of and above the cursor: 4 from here and 8 from kHotSpot.
  if (drag_.IsDragging())
    drag_.ShowImageAt(event->globalPosition().toPoint() - QPoint(4, 4));
  else
    QTreeWidget::mouseMoveEvent(event);
}

void CXTreeCtrl::mouseReleaseEvent(QMouseEvent* event) {
  QTreeWidget::mouseReleaseEvent(event);
  drag_.Release();
  if (event->button() == Qt::LeftButton && drag_.IsDragging())
    drag_.End();
}
