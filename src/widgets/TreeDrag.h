#pragma once
// The drag of one tree item out of a tree: the begin-drag check (the mouse moved past the drag
// distance with the left button held, once per press, and not within 10 ms of the click on the
// process clock) and the drag image, a small window with the item's text that follows the cursor.

#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <memory>

class QTreeWidgetItem;
class QTreeWidget;
class QWidget;

class TreeDrag {
public:
  static constexpr int kMinClickToDragMs = 10;
  static constexpr QPoint kHotSpot{8, 8};

  TreeDrag();
  ~TreeDrag();
  TreeDrag(const TreeDrag&) = delete;
  TreeDrag& operator=(const TreeDrag&) = delete;

  // A left click on an item (null: a click on no item): the start of a possible drag.
  void Press(QTreeWidgetItem* item, QPoint pos);
  // True once per press, when the mouse moved past the drag distance with the button held;
  // item is the item that was pressed.
  bool BeginDragDue(QPoint pos, QTreeWidgetItem** item);
  bool TooSoonAfterClick() const;

  // Starts the drag of item with its image shown at the point (screen coordinates).
  bool Begin(QTreeWidget* tree, QTreeWidgetItem* item, QPoint globalPos);
  void ShowImageAt(QPoint globalPos);
  void HideImage();
  // Ends the drag; returns the dragged item.
  QTreeWidgetItem* End();
  void Release() { pressed_ = false; }

  bool IsDragging() const { return dragging_; }
  QTreeWidgetItem* Item() const { return item_; }
  QWidget* Image() const;

private:
  std::int64_t lastClick_ = -1000;
  QPoint pressPos_;
  QTreeWidgetItem* pressItem_ = nullptr;
  bool pressed_ = false;
  bool dragging_ = false;
  QTreeWidgetItem* item_ = nullptr;
  std::unique_ptr<QWidget> image_;
};
