/*
 * Remembers one sort column and its direction and shows them as an arrow through the style option
 * of each section; the rows are sorted elsewhere.
 */
#include "widgets/SortHeaderCtrl.h"

#include <QStyleOptionHeader>

CSortHeaderCtrl::CSortHeaderCtrl(QWidget* parent) : CCheckHeadCtrl(parent) {}

void CSortHeaderCtrl::SetSortArrow(int column, bool ascending) {
  sortColumn_ = column;
  ascending_ = ascending;
  viewport()->update();
}

void CSortHeaderCtrl::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const {
  CCheckHeadCtrl::initStyleOptionForIndex(option, logicalIndex);
  // This comes after the base call so that it replaces any mark set there.
  option->sortIndicator = QStyleOptionHeader::None;
  if (logicalIndex == sortColumn_)
    option->sortIndicator = ascending_ ? QStyleOptionHeader::SortUp : QStyleOptionHeader::SortDown;
}
