#pragma once
// A tree with a drag start (not for items that have children) and quiet expansion; it paints as
// a plain tree. A drag shows the item's image until the left button is released; nothing is
// dropped.

#include "platform/WinTypes.h"
#include "widgets/TreeDrag.h"

#include <QImage>
#include <QTreeWidget>

class CXTreeCtrl : public QTreeWidget {
  Q_OBJECT

public:
  explicit CXTreeCtrl(QWidget* parent = nullptr);

  void EnableDrag(BOOL enable) { dragEnabled_ = enable != FALSE; }
  // TRUE when the bitmap loaded; it then fills the tree's background.
  BOOL SetBackgroundBitmap(const QString& path);
  BOOL SetBackgroundBitmap(const QImage& bitmap);
  bool IsDragging() const { return drag_.IsDragging(); }
  QTreeWidgetItem* GetDragItem() const { return drag_.Item(); }

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void OnBeginDrag(QTreeWidgetItem* item, QPoint globalPos);

  bool dragEnabled_ = true;
  QImage background_;
  TreeDrag drag_;
};
