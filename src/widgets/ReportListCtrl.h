#pragma once
// A report-style list: rows of cell texts under a header, addressed by row and column index, with
// an optional check box per row and a check-all box in the header of the first column.
//
// Check-all: once InitHeaderCheckBox ran, a click on the first column's header ticks every row,
// or clears them all when all were ticked; the header box always shows whether all rows (at
// least one), some or none are checked;
// whenever a row's check state changes WM_LIST_CHECKALL_STATE goes to the parent window (control
// id, TRUE when all rows are checked).

#include "platform/WinTypes.h"

#include <QTreeWidget>

class CCheckHeadCtrl;

class ReportListCtrl : public QTreeWidget {
  Q_OBJECT

public:
  // The header may be a derived header; the list takes it over.
  explicit ReportListCtrl(CCheckHeadCtrl* header, QWidget* parent = nullptr);
  ~ReportListCtrl() override;

  // "title,width;title,width..." appends one left-aligned column per pair; FALSE as soon as a
  // column cannot be inserted.
  virtual BOOL SetHeadings(const QString& spec);
  int GetColumnCount() const { return columnCount(); }
  void SetColumnWidth(int column, int width) { setColumnWidth(column, width); }
  int GetColumnWidth(int column) const { return columnWidth(column); }

  int GetItemCount() const { return topLevelItemCount(); }
  // Inserts a row with its first text at row (the end when beyond it); returns its index.
  int InsertItem(int row, const QString& text);
  BOOL SetItemText(int row, int column, const QString& text);
  QString GetItemText(int row, int column) const;
  BOOL DeleteItem(int row);
  BOOL DeleteAllItems();
  // The caller's value of a row; 0 (and FALSE) for a row that does not exist.
  BOOL SetItemData(int row, UINT_PTR value);
  UINT_PTR GetItemData(int row) const;

  // Row check boxes (the list's own state images: unchecked, checked).
  void SetCheckBoxes(BOOL on);
  BOOL HasCheckBoxes() const { return checkBoxes_; }
  BOOL GetCheck(int row) const;
  BOOL SetCheck(int row, BOOL checked);

  // The next selected row after the given one (-1: from the top); -1 when there is none.
  int GetNextSelectedItem(int after = -1) const;
  BOOL SetItemSelected(int row, BOOL selected);
  void SetTextColor(COLORREF colour);

  // Once per list: the check-all box in the first column's header (and row check boxes).
  void InitHeaderCheckBox();
  CCheckHeadCtrl* GetHeaderCtrl() const { return header_; }

  // Called by the rows; not for callers. checkedDelta: +1 ticked, -1 cleared, 0 otherwise.
  void OnRowCheckChanged(int checkedDelta);
  virtual bool RowLess(const QTreeWidgetItem& a, const QTreeWidgetItem& b, int column) const;

protected:
  QTreeWidgetItem* Row(int row) const { return topLevelItem(row); }
  virtual void OnHeaderClicked(int section);

private:
  // Top-level rows first..last came (+1) or are about to go (-1).
  void RowsArrived(int first, int last, int sign);
  bool AllRowsChecked() const;
  void ShowCheckAllState();

  CCheckHeadCtrl* header_;
  bool checkBoxes_ = false;
  bool headerCheckBox_ = false;
  int checkedRows_ = 0;
};
