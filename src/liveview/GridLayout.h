#pragma once
// The geometry of the video grid's layouts: the cell rectangles of 1 to 64 windows over a uniform
// n x n base grid, larger cells being unions of base cells. Rectangles are QRects whose right and
// bottom edges are exclusive in the arguments (right = left + width) and inclusive as QRect keeps
// them; every function is pure.

#include <QMargins>
#include <QPoint>
#include <QRect>

// The most cells a layout has (64 windows); arrays handed to BuildGridLayout hold as many.
inline constexpr int kMaxGridCells = 64;

// rows x cols base cells over (left, top)-(right, bottom); the last column and row take the
// remainders of the division. Nothing is built for rows x cols <= 0.
void BuildUniformGrid(int rows, QRect* cells, int left, int top, int right, int bottom, int cols);
// out: from the top-left of cells[firstCell] to the bottom-right of cells[lastCell].
void MergeCellRect(QRect* out, int lastCell, int firstCell, const QRect* cells);
// Fills count cells in window order, each shrunk by the margins. False, with the array
// untouched, for a count without a layout and for 10 or 13 windows with a style other than 0, 1.
bool BuildGridLayout(int style, QRect* cells, int left, int top, int right, int bottom, int count,
                     const QMargins& margins);
// Whether a window count has a layout.
bool IsGridLayoutCount(int count);

// The window under a point of the page's cells: page x count + cell, past the last of the
// 36 windows counted again from 0; -1 between or outside the cells.
int HitTestCells(const QRect* cells, int count, int page, QPoint point);

// The largest rectangle of aspect a : b inside rect, centred in it; rect itself for a ratio that
// is not positive.
QRect FitRectToAspect(const QRect& rect, int a, int b);
