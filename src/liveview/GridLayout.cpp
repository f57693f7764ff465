/*
 * Turns a window count and style into cell rectangles by way of a table. Each table row names a
 * square base grid and, for each window, the first and last base cell it covers. BuildGridLayout
 * finds the row, divides the area into base cells, joins them and takes off the margins;
 * HitTestCells goes the other way, from a point to a window. No state is kept but the table, which
 * is built on first use and then only read.
 */
#include "liveview/GridLayout.h"

#include "liveview/GridRules.h"

#include <algorithm>
#include <vector>

namespace {

// A cell of a layout: base cells first..last merged (first == last: one base cell).
struct Span {
  // Base cells count row by row from 0, so in a grid 3 wide the span 0..4 covers cells 0, 1, 3 and
  // 4, a 2 x 2 block.
  int first;
  int last;
};

struct Layout {
  int count;
  int style; // -1: every style
  // The base grid has this many rows and as many columns.
  int base;
  std::vector<Span> cells;
};

// The base cells from..to, each a cell of its own.
std::vector<Span> Run(int from, int to) {
  std::vector<Span> out;
  for (int k = from; k <= to; ++k)
    out.push_back({k, k});
  return out;
}

std::vector<Span> Join(std::vector<Span> head, const std::vector<Span>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The order of the spans is the window order, and a row must hold exactly count of them, since
// BuildGridLayout indexes them up to count. For 6 windows, window 0 is the 2 x 2 block, window 1
// is base cell 2 and windows 2 to 5 are base cells 5 to 8.
const std::vector<Layout>& Layouts() {
  static const std::vector<Layout> layouts = {
      {1, -1, 1, Run(0, 0)},
      {4, -1, 2, Run(0, 3)},
      {6, -1, 3, Join({{0, 4}, {2, 2}}, Run(5, 8))},
      {7, -1, 4, {{0, 5}, {2, 7}, {8, 13}, {10, 10}, {11, 11}, {14, 14}, {15, 15}}},
      {8, -1, 4, Join({{0, 10}, {3, 3}, {7, 7}}, Run(11, 15))},
      {9, -1, 3, Run(0, 8)},
      {10, 0, 5, Join({{0, 18}, {4, 4}, {9, 9}, {14, 14}}, Run(19, 24))},
      {10, 1, 4, Join({{0, 5}, {2, 7}}, Run(8, 15))},
      {13, 0, 4, Join(Join(Run(0, 4), {{5, 10}, {7, 7}, {8, 8}}), Run(11, 15))},
      {13, 1, 5, Join({{0, 6}, {2, 8}, {4, 4}, {9, 9}, {10, 16}, {12, 18}, {14, 14}}, Run(19, 24))},
      {14, -1, 5, Join({{0, 12}, {3, 9}}, Run(13, 24))},
      {16, -1, 4, Run(0, 15)},
      {20, -1, 6, Join({{0, 14}, {3, 17}}, Run(18, 35))},
      {25, -1, 5, Run(0, 24)},
      {36, -1, 6, Run(0, 35)},
      {49, -1, 7, Run(0, 48)},
      {64, -1, 8, Run(0, 63)},
  };
  return layouts;
}

const Layout* FindLayout(int count, int style) {
  for (const Layout& layout : Layouts())
    if (layout.count == count && (layout.style == -1 || layout.style == style))
      return &layout;
  return nullptr;
}

} // namespace

void BuildUniformGrid(int rows, QRect* cells, int left, int top, int right, int bottom, int cols) {
  if (rows <= 0 || cols <= 0)
    return;
  const int w = (right - left) / cols;
  const int h = (bottom - top) / rows;
  const int extraW = (right - left) % cols;
  const int extraH = (bottom - top) % rows;
  for (int k = 0; k < rows * cols; ++k) {
    const int row = k / cols;
    const int col = k % cols;
    const int l = left + w * col;
    const int t = top + h * row;
    // A width of 100 in 3 columns gives 33, 33 and 34, so the cells fill the area without a gap.
    const int r = l + w + (col == cols - 1 ? extraW : 0);
    const int b = t + h + (row == rows - 1 ? extraH : 0);
    cells[k] = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
  }
}

void MergeCellRect(QRect* out, int lastCell, int firstCell, const QRect* cells) {
  *out = QRect(cells[firstCell].topLeft(), cells[lastCell].bottomRight());
}

bool BuildGridLayout(int style, QRect* cells, int left, int top, int right, int bottom, int count,
                     const QMargins& margins) {
  const Layout* layout = FindLayout(count, style);
  if (!layout)
    return false;
  // The largest base in the table is 8 x 8, which just fills this array; a larger base needs a
  // larger kMaxGridCells.
  QRect base[kMaxGridCells];
  BuildUniformGrid(layout->base, base, left, top, right, bottom, layout->base);
  for (int i = 0; i < count; ++i) {
    const Span span = layout->cells[size_t(i)];
    MergeCellRect(&cells[i], span.last, span.first, base);
    cells[i] = cells[i].marginsRemoved(margins);
  }
  return true;
}

// Style 0 is enough for the question: the counts that depend on the style, 10 and 13, both have a
// row for it.
bool IsGridLayoutCount(int count) { return FindLayout(count, 0) != nullptr; }

int HitTestCells(const QRect* cells, int count, int page, QPoint point) {
  for (int i = 0; i < count; ++i)
    if (cells[i].contains(point))
      return WindowOfCell(page * count + i);
  return -1;
}

QRect FitRectToAspect(const QRect& rect, int a, int b) {
  if (a <= 0 || b <= 0 || rect.isEmpty())
    return rect;
  const qint64 width = rect.width();
  const qint64 height = rect.height();
  // Cross-multiplied in 64 bits to compare the ratios without rounding or overflow. For 800 x 600
  // and 16 : 9, 7200 <= 9600 keeps the width, gives a height of 450 and moves the top down by 75.
  if (width * b <= height * a) { // narrower: the full width, centred vertically
    const int fitted = int(width * b / a);
    return QRect(rect.left(), rect.top() + int(height - fitted) / 2, int(width), fitted);
  }
  const int fitted = int(height * a / b); // wider: the full height, centred horizontally
  return QRect(rect.left() + int(width - fitted) / 2, rect.top(), fitted, int(height));
}
