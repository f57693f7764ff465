#pragma once
// A fixed grid of panes split by bars that cannot be dragged, drawn as two dark stripes. One
// column and one row of panes can be hidden and shown again at their old place and size.
//
// Panes are numbered as in a splitter window: the pane at (row, column) carries the control id
// AFX_IDW_PANE_FIRST + 16 x row + column. Columns and rows take their ideal size in order; the
// last one takes what is left. Hiding a second column (row) before showing the first loses the
// first one's place.

#include "platform/WinTypes.h"

#include <QRect>
#include <QWidget>

#include <utility>
#include <vector>

inline constexpr int AFX_IDW_PANE_FIRST = 0xE900;

// The two stripes of a bar: a bar wider than 9 pixels (between rows) is cut at half its height,
// any other at half its width; the first half is the lighter one.
std::pair<QRect, QRect> SplitterBarStripes(const QRect& bar);

class CSplitterEx : public QWidget {
  Q_OBJECT

public:
  static constexpr int kBar = 6;

  explicit CSplitterEx(QWidget* parent = nullptr);

  // A grid of rows x columns empty places; panes are added with SetPane.
  bool CreateStatic(int rows, int columns);
  void SetPane(int row, int column, QWidget* pane);
  QWidget* GetPane(int row, int column) const;
  static int IdFromRowCol(int row, int column) { return AFX_IDW_PANE_FIRST + 16 * row + column; }

  int GetRowCount() const { return rowsAxis_.count; }
  int GetColumnCount() const { return columnsAxis_.count; }
  void SetColumnInfo(int column, int ideal, int minimum);
  void SetRowInfo(int row, int ideal, int minimum);
  // The current (laid out) and minimum size; FALSE for a column (row) that does not exist.
  BOOL GetColumnInfo(int column, int* current, int* minimum) const;
  BOOL GetRowInfo(int row, int* current, int* minimum) const;

  void SetActivePane(int row, int column);
  QWidget* GetActivePane(int* row = nullptr, int* column = nullptr) const;

  void HideColumn(int column);
  void ShowColumn(bool recalc = true);
  void HideRow(int row);
  void ShowRow(bool recalc = true);
  int HiddenColumn() const { return columnsAxis_.hidden; }
  int HiddenRow() const { return rowsAxis_.hidden; }

  void RecalcLayout();
  // The bars between the visible columns and rows.
  std::vector<QRect> Bars() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  struct Info {
    int ideal = 0, minimum = 0, current = 0;
  };
  // The grid seen along one axis, so that rows and columns share one code.
  struct Axis {
    std::vector<Info> info;
    int count = 0;
    int hidden = -1;
  };
  void Hide(Axis& axis, Axis& other, int index, bool columns);
  void Show(Axis& axis, Axis& other, bool columns, bool recalc);
  static void Lay(Axis& axis, int length);
  QWidget* Pane(int id) const;
  int IdOf(int row, int column, bool columns) const;
  bool PlaceOf(const QWidget* pane, int* row, int* column) const;

  Axis rowsAxis_, columnsAxis_;
  QWidget* active_ = nullptr;
};
