#pragma once
// The header of the sortable list: the check-all box of CCheckHeadCtrl and the sort mark, up on
// the sort column when ascending, down when descending.

#include "widgets/CheckHeadCtrl.h"

class CSortHeaderCtrl : public CCheckHeadCtrl {
  Q_OBJECT

public:
  explicit CSortHeaderCtrl(QWidget* parent = nullptr);

  // Clears the marks of all columns, marks the column and repaints.
  void SetSortArrow(int column, bool ascending);
  int GetSortColumn() const { return sortColumn_; }
  bool IsAscending() const { return ascending_; }

protected:
  void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;

private:
  int sortColumn_ = -1;
  bool ascending_ = true;
};
