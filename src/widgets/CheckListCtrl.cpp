/*
 * Colours the cells of a report list from three tables (cells, rows, columns) and two patterns.
 * The delegate asks CellBackground for each cell it prepares; the setters only change the tables
 * or flags and request a repaint. The model's insert, remove and reset signals keep the row
 * numbers in the tables in step with the list, so a caller passes a row's number as it is at the
 * time of the call.
 */
#include "widgets/CheckListCtrl.h"

#include "widgets/CheckHeadCtrl.h"
#include "widgets/PaintHelpers.h"

#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdlib>

namespace {

class CellColourDelegate : public QStyledItemDelegate {
public:
  explicit CellColourDelegate(CCheckListCtrl* list) : QStyledItemDelegate(list), list_(list) {}

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base call fills the option from the model, so the list's colours have to be laid over it
    // afterwards. Without a colour the option stays as the base left it.
    QStyledItemDelegate::initStyleOption(option, index);
    const auto background = list_->CellBackground(index.row(), index.column());
    if (!background)
      return;
    option->backgroundBrush = ColorRefToQColor(*background);
    if (list_->ContrastText())
      option->palette.setColor(QPalette::Text,
                               ColorRefToQColor(CCheckListCtrl::ContrastColor(*background)));
  }

private:
  CCheckListCtrl* list_;
};

// Keeps the order of the entries that stay, which matters because CellBackground takes the
// earliest match.
template <class T, class Pred> void EraseIf(std::vector<T>& v, Pred pred) {
  v.erase(std::remove_if(v.begin(), v.end(), pred), v.end());
}

} // namespace

CCheckListCtrl::CCheckListCtrl(QWidget* parent) : ReportListCtrl(new CCheckHeadCtrl, parent) {
  setItemDelegate(new CellColourDelegate(this));
  // The signal's range is inclusive: first 2 and last 4 become a count of 3. Rows under a valid
  // parent are child items, not rows of the list, and are passed over.
  connect(model(), &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex& parent, int first, int last) {
            if (!parent.isValid())
              RowsInserted(first, last - first + 1);
          });
  connect(model(), &QAbstractItemModel::rowsRemoved, this,
          [this](const QModelIndex& parent, int first, int last) {
            if (!parent.isValid())
              RowsRemoved(first, last - first + 1);
          });
  // A reset names no rows, so there is nothing to shift and the tables are emptied. The patterns
  // and the contrast flag stay as they are.
  connect(model(), &QAbstractItemModel::modelReset, this, [this] {
    rowColours_.clear();
    columnColours_.clear();
    cellColours_.clear();
  });
}

// The base class removes the rows after the colour tables are gone: stop listening first.
CCheckListCtrl::~CCheckListCtrl() { disconnect(model(), nullptr, this, nullptr); }

void CCheckListCtrl::Redraw() { viewport()->update(); }

void CCheckListCtrl::SetAlternateRowColors(COLORREF oddRow, COLORREF evenRow) {
  alternateRows_ = true;
  oddRow_ = oddRow;
  evenRow_ = evenRow;
  Redraw();
}

void CCheckListCtrl::SetCheckerboard(COLORREF first, COLORREF second) {
  checkerboard_ = true;
  checkerFirst_ = first;
  checkerSecond_ = second;
  Redraw();
}

void CCheckListCtrl::SetContrastText(BOOL on) {
  contrastText_ = on != FALSE;
  Redraw();
}

// Appends without replacing: an earlier entry for the same row still wins, so a change of colour
// needs RemoveRowColor first. The same holds for columns and cells.
void CCheckListCtrl::AddRowColor(int row, COLORREF colour) {
  rowColours_.push_back({colour, row, -1});
  Redraw();
}

void CCheckListCtrl::RemoveRowColor(int row) {
  EraseIf(rowColours_, [row](const Colour& c) { return c.row == row; });
  Redraw();
}

void CCheckListCtrl::AddColumnColor(int column, COLORREF colour) {
  columnColours_.push_back({colour, -1, column});
  Redraw();
}

void CCheckListCtrl::RemoveColumnColor(int column) {
  EraseIf(columnColours_, [column](const Colour& c) { return c.column == column; });
  Redraw();
}

void CCheckListCtrl::AddCellColor(int row, int column, COLORREF colour) {
  cellColours_.push_back({colour, row, column});
  Redraw();
}

void CCheckListCtrl::RemoveCellColor(int row, int column) {
  EraseIf(cellColours_, [=](const Colour& c) { return c.row == row && c.column == column; });
  Redraw();
}

void CCheckListCtrl::ClearColors() {
  rowColours_.clear();
  columnColours_.clear();
  cellColours_.clear();
  checkerboard_ = alternateRows_ = contrastText_ = false;
  Redraw();
}

std::optional<COLORREF> CCheckListCtrl::CellBackground(int row, int column) const {
  for (const Colour& c : cellColours_)
    if (c.row == row && c.column == column)
      return c.colour;
  for (const Colour& c : rowColours_)
    if (c.row == row)
      return c.colour;
  for (const Colour& c : columnColours_)
    if (c.column == column)
      return c.colour;
  // This pattern answers for every cell, so while it is on the checkerboard below is not reached.
  if (alternateRows_)
    return row % 2 == 0 ? evenRow_ : oddRow_;
  // Cells (0, 0) and (1, 1) take the first colour, (0, 1) and (1, 0) the second.
  if (checkerboard_)
    return (row % 2 == column % 2) ? checkerFirst_ : checkerSecond_;
  return std::nullopt;
}

// White gives 35 in each channel, a dark grey, and black gives 220, a light one; the absolute
// value keeps each result within 0 to 220.
COLORREF CCheckListCtrl::ContrastColor(COLORREF background) {
  return RGB(std::abs(220 - GetRValue(background)), std::abs(220 - GetGValue(background)),
             std::abs(220 - GetBValue(background)));
}

// A row inserted at first pushes the rows from first on down, so their colours move with them.
void CCheckListCtrl::RowsInserted(int first, int count) {
  // With two rows inserted at 3, a colour on row 5 moves to 7 and one on row 2 stays.
  for (auto* table : {&rowColours_, &cellColours_})
    for (Colour& c : *table)
      if (c.row >= first)
        c.row += count;
}

void CCheckListCtrl::RowsRemoved(int first, int count) {
  for (auto* table : {&rowColours_, &cellColours_}) {
    // Erasing must come before shifting. With rows 2 and 3 removed, their entries go and row 4
    // becomes 2; shifted first, row 4 would be erased as if it were the removed row 2.
    EraseIf(*table, [=](const Colour& c) { return c.row >= first && c.row < first + count; });
    for (Colour& c : *table)
      if (c.row >= first + count)
        c.row -= count;
  }
}
