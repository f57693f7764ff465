#pragma once
// A report list that sorts its rows when a column header other than the first is clicked (a new
// column ascending, the sort column again in the other direction; see ListCellCompare.h), shows
// the direction in the header and numbers the first column 1, 2, 3 ... after every sort.
//
// Column widths can be restored from the application profile: section "ListCtrls", the value
// named by the control id in decimal, raw bytes of 32-bit little-endian integers: the column
// count, then one width per column.

#include "widgets/ReportListCtrl.h"

#include <QStringList>

class CSortHeaderCtrl;

class CSortListCtrl : public ReportListCtrl {
  Q_OBJECT

public:
  explicit CSortListCtrl(QWidget* parent = nullptr);

  BOOL SetHeadings(const QString& spec) override;
  // Sets the column count and restores the stored widths when the stored count matches the
  // header's; otherwise the widths stay (a debug trace line says why).
  void LoadColumnInfo(int columnCount);
  void SaveColumnInfo() const;

  // Appends a row with one text per column (texts beyond the column count are dropped).
  int AddItem(const QStringList& texts);
  template <class... Texts> int AddItem(const QString& first, const Texts&... rest) {
    return AddItem(QStringList{first, QString(rest)...});
  }

  void SortColumn(int column, bool ascending);
  int GetSortColumn() const { return sortColumn_; }
  bool IsAscending() const { return ascending_; }
  CSortHeaderCtrl* GetSortHeader() const;

  bool RowLess(const QTreeWidgetItem& a, const QTreeWidgetItem& b, int column) const override;

protected:
  void OnHeaderClicked(int section) override;

private:
  int columnCount_ = 0;
  int sortColumn_ = -1;
  bool ascending_ = true;
};
