/*
 * Tracks one press from the click to the end of a drag. Press records it, BeginDragDue reports
 * once that the mouse went far enough, Begin creates the text window and End gives the item back.
 * The item pointers are borrowed from the tree, while image_ owns the window.
 */
#include "widgets/TreeDrag.h"

#include "platform/Clock.h"

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>

TreeDrag::TreeDrag() = default;
// Defined here, where the full QWidget type is known, because the unique_ptr must be able to
// delete its image.
TreeDrag::~TreeDrag() = default;

void TreeDrag::Press(QTreeWidgetItem* item, QPoint pos) {
  lastClick_ = Clock::instance().tickMs();
  pressItem_ = item;
  pressPos_ = pos;
  pressed_ = item != nullptr;
}

bool TreeDrag::BeginDragDue(QPoint pos, QTreeWidgetItem** item) {
  if (!pressed_ || dragging_ ||
      (pos - pressPos_).manhattanLength() < QApplication::startDragDistance())
    return false;
  // The press is used up here, so later moves report nothing until the next Press, even when the
  // caller starts no drag.
  pressed_ = false;
  *item = pressItem_;
  return true;
}

bool TreeDrag::TooSoonAfterClick() const {
  return Clock::instance().tickMs() - lastClick_ < kMinClickToDragMs;
}

bool TreeDrag::Begin(QTreeWidget* tree, QTreeWidgetItem* item, QPoint globalPos) {
  if (!tree || !item)
    return false;
  auto* label = new QLabel(item->text(0));
  // The window follows the cursor closely, so it must let mouse input through and take no focus.
  label->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                        Qt::WindowDoesNotAcceptFocus);
  label->setAttribute(Qt::WA_ShowWithoutActivating);
  label->setFont(tree->font());
  label->setStyleSheet("QLabel { background: rgba(255,255,255,180); color: black; }");
  label->adjustSize();
  image_.reset(label);
  item_ = item;
  dragging_ = true;
  ShowImageAt(globalPos);
  return true;
}

void TreeDrag::ShowImageAt(QPoint globalPos) {
  if (!image_)
    return;
  image_->move(globalPos - kHotSpot);
  image_->show();
}

void TreeDrag::HideImage() {
  if (image_)
    image_->hide();
}

QTreeWidgetItem* TreeDrag::End() {
  dragging_ = false;
  pressed_ = false;
  image_.reset();
  return std::exchange(item_, nullptr);
}

QWidget* TreeDrag::Image() const { return image_.get(); }
