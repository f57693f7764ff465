/*
 * Keeps a grid of on/off cells that the mouse flips, singly by a click or as a block by dragging.
 * A press flips the cell under it, and each move flips the cells between the start and the present
 * point. touched_ marks what was already flipped, so a cell changes at most once per drag.
 */
#include "widgets_aux/MoveStatic.h"

#include "foundation/DebugTrace.h"

#include <QMouseEvent>

#include <algorithm>

// Cells have whole pixel sizes and the remainder belongs to none: 101 pixels over 2 rows gives 50
// each, and y = 100 returns -1. rows must not be 0.
int MoveStaticHitTest(QSize client, QPoint point, int rows) {
  const int cellHeight = client.height() / rows;
  const int cellWidth = client.width() / CMoveStatic::kColumns;
  if (cellHeight <= 0 || cellWidth <= 0 || point.x() < 0 || point.y() < 0)
    return -1;
  const int row = point.y() / cellHeight, column = point.x() / cellWidth;
  if (row >= rows || column >= CMoveStatic::kColumns)
    return -1;
  return column + CMoveStatic::kColumns * row;
}

std::vector<int> MoveStaticBlock(int a, int b) {
  const int low = std::min(a, b), high = std::max(a, b);
  const int c1 = low % CMoveStatic::kColumns, c2 = high % CMoveStatic::kColumns;
  // Columns are ordered apart from rows, because the lower index may lie further right. With 10
  // columns, 3 and 11 span columns 1 to 3 of rows 0 and 1.
  const int left = std::min(c1, c2), right = std::max(c1, c2);
  std::vector<int> cells;
  for (int row = low / CMoveStatic::kColumns; row <= high / CMoveStatic::kColumns; ++row)
    for (int column = left; column <= right; ++column)
      cells.push_back(column + CMoveStatic::kColumns * row);
  return cells;
}

CMoveStatic::CMoveStatic(QWidget* parent) : QWidget(parent) {}

void CMoveStatic::ClearAll() { cells_.fill(0); }
void CMoveStatic::SelectAll() { cells_.fill(1); }

bool CMoveStatic::GetCell(int index) const { return index >= 0 && index < kCells && cells_[index]; }

bool CMoveStatic::SetCell(int index, bool on) {
  if (index < 0 || index >= kCells)
    return false;
  cells_[index] = on;
  return true;
}

// The index is not checked here, so callers must pass a valid cell.
void CMoveStatic::Toggle(int index) {
  cells_[index] ^= 1;
  touched_[index] = 1;
}

void CMoveStatic::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton)
    return;
  start_ = current_ = event->position().toPoint();
  dragging_ = true;
  const int hit = HitTest(start_);
  DebugTrace(u" HitTest return %d\n", hit);
  if (hit < 0)
    return;
  touched_.fill(0);
  Toggle(hit);
}

void CMoveStatic::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  if (!dragging_)
    return;
  current_ = event->position().toPoint();
  const int a = HitTest(start_), b = HitTest(current_);
  DebugTrace(u"start(%d)---end(%d)\n", a, b);
  if (a < 0 || b < 0 || a == b)
    return;
  // The block is rebuilt from the start point, so cells skipped by a fast move are included; cells
  // stay flipped when the block shrinks again.
  for (int cell : MoveStaticBlock(a, b))
    if (!touched_[cell])
      Toggle(cell);
}

void CMoveStatic::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton || !dragging_)
    return;
  dragging_ = false;
  touched_.fill(0);
}
