#pragma once
// A report list with the check-all header box that colours its cells. The background of a cell
// is, first match wins: its cell colour, its row's colour, its column's colour, the alternate row
// colours (even and odd rows counted from 0), the checkerboard colours (the first where row and
// column are both even or both odd), else the list's own. With contrast text, the text colour is
// per channel |220 - background|.
//
// The row and cell colours follow their rows when rows are inserted or deleted; deleting all rows
// empties every colour table.

#include "widgets/ReportListCtrl.h"

#include <optional>
#include <vector>

class CCheckListCtrl : public ReportListCtrl {
  Q_OBJECT

public:
  explicit CCheckListCtrl(QWidget* parent = nullptr);
  ~CCheckListCtrl() override;

  void SetAlternateRowColors(COLORREF oddRow, COLORREF evenRow);
  void SetCheckerboard(COLORREF first, COLORREF second);
  void SetContrastText(BOOL on);
  void AddRowColor(int row, COLORREF colour);
  void RemoveRowColor(int row);
  void AddColumnColor(int column, COLORREF colour);
  void RemoveColumnColor(int column);
  void AddCellColor(int row, int column, COLORREF colour);
  void RemoveCellColor(int row, int column);
  // Clears every colour table and option.
  void ClearColors();

  std::optional<COLORREF> CellBackground(int row, int column) const;
  bool ContrastText() const { return contrastText_; }
  static COLORREF ContrastColor(COLORREF background);

private:
  struct Colour {
    COLORREF colour;
    int row;
    int column;
  };
  void Redraw();
  void RowsInserted(int first, int count);
  void RowsRemoved(int first, int count);

  std::vector<Colour> rowColours_;
  std::vector<Colour> columnColours_;
  std::vector<Colour> cellColours_;
  bool checkerboard_ = false;
  COLORREF checkerFirst_ = 0;
  COLORREF checkerSecond_ = 0;
  bool alternateRows_ = false;
  COLORREF evenRow_ = 0;
  COLORREF oddRow_ = 0;
  bool contrastText_ = false;
};
