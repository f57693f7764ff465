#pragma once
// A surface of 15 columns by 12 rows of cells that the left mouse button switches on and off: a
// click toggles one cell, a drag toggles the block between the start cell and the current cell,
// each cell at most once per drag. It draws nothing; the cell states are its data.

#include <QSize>
#include <QWidget>

#include <array>
#include <vector>

// The cell (column + 15 x row) under the point of a client area, or -1 outside the grid.
int MoveStaticHitTest(QSize client, QPoint point, int rows);
// The cells of the block spanned by two cells, row by row.
std::vector<int> MoveStaticBlock(int a, int b);

class CMoveStatic : public QWidget {
  Q_OBJECT

public:
  static constexpr int kColumns = 15;
  static constexpr int kRows = 12;
  static constexpr int kCells = kColumns * kRows;

  explicit CMoveStatic(QWidget* parent = nullptr);

  int HitTest(QPoint point) const { return MoveStaticHitTest(size(), point, rowCount_); }
  void ClearAll();
  void SelectAll();
  // The cells for the window that uses the grid; false (and no change) outside 0..179.
  bool GetCell(int index) const;
  bool SetCell(int index, bool on);
  bool IsDragging() const { return dragging_; }

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void Toggle(int index);

  std::array<unsigned char, kCells> cells_{};
  std::array<unsigned char, kCells> touched_{};
  QPoint start_, current_;
  bool dragging_ = false;
  int rowCount_ = kRows;
};
