#pragma once
// A report list with one column that carries progress bars: the owner names the column, sets up
// the columns from a "title,width;title,width" text and gives each row its progress.

#include "widgets/ReportListCtrl.h"

#include <map>

class CTextProgressCtrl;

class CProgressListCtrl : public ReportListCtrl {
  Q_OBJECT

public:
  explicit CProgressListCtrl(QWidget* parent = nullptr);

  // Adds the columns after those it added before; existing columns stay.
  BOOL SetHeadings(const QString& headings) override;

  void SetProgressColumn(int column) { progressColumn_ = column; }
  int GetProgressColumn() const { return progressColumn_; }
  // Shows position (0..100) in the row's progress bar, made on first use; FALSE for a row or a
  // progress column that does not exist.
  BOOL SetItemProgress(int row, int position);
  // The row's bar; null before its first progress.
  CTextProgressCtrl* GetProgressBar(int row) const;

private:
  int progressColumn_ = 0;
  int columnCounter_ = 0;
};
