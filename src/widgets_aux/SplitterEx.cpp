/*
 * Lays out a grid of child panes with bars between them and can hide and restore a row or column.
 * A pane's place is held only in its control id: Pane searches the children by id, and Hide and
 * Show move panes by renumbering them. Each axis keeps its slot sizes, the number of slots in view
 * and the hidden index, so rows and columns share the same code. CreateStatic sets up both axes
 * and has to precede SetPane.
 */
#include "widgets_aux/SplitterEx.h"

#include "widgets/ControlWindow.h"

#include <QPainter>

#include <algorithm>

std::pair<QRect, QRect> SplitterBarStripes(const QRect& bar) {
  // A bar wider than 9 pixels counts as horizontal and is split into top and bottom, any other
  // into left and right. The second stripe takes the odd pixel: a thickness of 5 gives 2 and 3.
  if (bar.width() > 9) {
    const int half = bar.height() / 2;
    return {QRect(bar.left(), bar.top(), bar.width(), half),
            QRect(bar.left(), bar.top() + half, bar.width(), bar.height() - half)};
  }
  const int half = bar.width() / 2;
  return {QRect(bar.left(), bar.top(), half, bar.height()),
          QRect(bar.left() + half, bar.top(), bar.width() - half, bar.height())};
}

CSplitterEx::CSplitterEx(QWidget* parent) : QWidget(parent) {}

bool CSplitterEx::CreateStatic(int rows, int columns) {
  // An id holds the column as a remainder of 16, and Hide parks a pane at the column equal to the
  // count. With at most 15 columns the parked column is at most 15 and still fits.
  if (rows < 1 || columns < 1 || rows > 16 || columns > 15)
    return false;
  rowsAxis_ = {std::vector<Info>(rows), rows, -1};
  columnsAxis_ = {std::vector<Info>(columns), columns, -1};
  return true;
}

QWidget* CSplitterEx::Pane(int id) const {
  // Only direct children are searched, so panes of a nested splitter with the same ids are not
  // mistaken for this one's.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (GetDlgCtrlID(child) == id)
      return child;
  return nullptr;
}

void CSplitterEx::SetPane(int row, int column, QWidget* pane) {
  if (!pane || row < 0 || row >= rowsAxis_.count || column < 0 || column >= columnsAxis_.count)
    return;
  pane->setParent(this);
  SetDlgCtrlID(pane, IdFromRowCol(row, column));
  // setParent hides the pane, so it has to be shown again.
  pane->show();
  RecalcLayout();
}

QWidget* CSplitterEx::GetPane(int row, int column) const { return Pane(IdFromRowCol(row, column)); }

bool CSplitterEx::PlaceOf(const QWidget* pane, int* row, int* column) const {
  if (!pane)
    return false;
  // Undoes the id's packing: an offset of 35 is row 2, column 3.
  const int offset = GetDlgCtrlID(pane) - AFX_IDW_PANE_FIRST;
  *row = offset / 16;
  *column = offset % 16;
  return true;
}

int CSplitterEx::IdOf(int other, int index, bool columns) const {
  return columns ? IdFromRowCol(other, index) : IdFromRowCol(index, other);
}

void CSplitterEx::SetColumnInfo(int column, int ideal, int minimum) {
  // Checked against the slots created, not those in view, so the spare slot can be set while a
  // column is hidden. The sizes take effect at the next RecalcLayout.
  if (column >= 0 && column < int(columnsAxis_.info.size()))
    columnsAxis_.info[column] = {ideal, minimum, columnsAxis_.info[column].current};
}

void CSplitterEx::SetRowInfo(int row, int ideal, int minimum) {
  if (row >= 0 && row < int(rowsAxis_.info.size()))
    rowsAxis_.info[row] = {ideal, minimum, rowsAxis_.info[row].current};
}

BOOL CSplitterEx::GetColumnInfo(int column, int* current, int* minimum) const {
  if (column < 0 || column >= columnsAxis_.count)
    return FALSE;
  *current = columnsAxis_.info[column].current;
  *minimum = columnsAxis_.info[column].minimum;
  return TRUE;
}

BOOL CSplitterEx::GetRowInfo(int row, int* current, int* minimum) const {
  if (row < 0 || row >= rowsAxis_.count)
    return FALSE;
  *current = rowsAxis_.info[row].current;
  *minimum = rowsAxis_.info[row].minimum;
  return TRUE;
}

void CSplitterEx::SetActivePane(int row, int column) {
  active_ = GetPane(row, column);
  if (active_)
    active_->setFocus(Qt::OtherFocusReason);
}

QWidget* CSplitterEx::GetActivePane(int* row, int* column) const {
  int r = -1, c = -1;
  if (active_)
    PlaceOf(active_, &r, &c);
  if (row)
    *row = r;
  if (column)
    *column = c;
  return active_;
}

// Takes one slot out of view; the last one left cannot be hidden. Hiding column 1 of 3 gives its
// panes column 3, past those in view, and moves column 2 to 1. The new active pane is looked up
// before any id changes.
void CSplitterEx::Hide(Axis& axis, Axis& other, int index, bool columns) {
  if (index < 0 || index >= axis.count || axis.count < 2)
    return;
  axis.hidden = index;
  int row = -1, column = -1;
  if (GetActivePane(&row, &column) && (columns ? column : row) == index) {
    const int next = index + 1 < axis.count ? index + 1 : 0;
    active_ = columns ? GetPane(row, next) : GetPane(next, column);
  }
  for (int o = 0; o < other.count; ++o) {
    if (QWidget* hidden = Pane(IdOf(o, index, columns))) {
      hidden->hide();
      // Parking comes first, to free this id for the next pane; otherwise two panes would share
      // it.
      SetDlgCtrlID(hidden, IdOf(o, axis.count, columns));
    }
    for (int i = index + 1; i < axis.count; ++i)
      if (QWidget* pane = Pane(IdOf(o, i, columns)))
        SetDlgCtrlID(pane, IdOf(o, i - 1, columns));
  }
  --axis.count;
  // The slot just beyond the count keeps the hidden size. Lay writes only slots below the count,
  // so the size is still there when Show reads it.
  axis.info[axis.count].current = axis.info[index].current;
  RecalcLayout();
}

void CSplitterEx::Show(Axis& axis, Axis& other, bool columns, bool recalc) {
  // Resetting the index here makes a second Show without a Hide do nothing.
  const int index = std::exchange(axis.hidden, -1);
  if (index < 0)
    return;
  const int stored = axis.info[axis.count].current;
  ++axis.count;
  for (int o = 0; o < other.count; ++o) {
    QWidget* shown = Pane(IdOf(o, axis.count, columns));
    // Goes from high to low so that each pane moves to an id already vacated. The parked pane is
    // looked up beforehand, because the first move takes over its id.
    for (int i = axis.count - 2; i >= index; --i)
      if (QWidget* pane = Pane(IdOf(o, i, columns)))
        SetDlgCtrlID(pane, IdOf(o, i + 1, columns));
    if (shown) {
      SetDlgCtrlID(shown, IdOf(o, index, columns));
      shown->show(); // shown panes never take the activation
    }
  }
  // Carries the present sizes over as ideals, one slot up. With 100 and 300 in view and a hidden
  // column 0 of 80, the ideals become 80, 100 and 300.
  for (int i = index + 1; i < axis.count; ++i)
    axis.info[i].ideal = axis.info[i - 1].current;
  axis.info[index].ideal = stored;
  if (recalc)
    RecalcLayout();
}

void CSplitterEx::HideColumn(int column) { Hide(columnsAxis_, rowsAxis_, column, true); }
void CSplitterEx::ShowColumn(bool recalc) { Show(columnsAxis_, rowsAxis_, true, recalc); }
void CSplitterEx::HideRow(int row) { Hide(rowsAxis_, columnsAxis_, row, false); }
void CSplitterEx::ShowRow(bool recalc) { Show(rowsAxis_, columnsAxis_, false, recalc); }

// Each slot gets its ideal size as far as room remains, and the last takes whatever is left.
// Ideals of 100 and 50 in a length of 80 give 80 and 0, never a negative size.
void CSplitterEx::Lay(Axis& axis, int length) {
  int pos = 0;
  for (int i = 0; i < axis.count; ++i) {
    const int room = std::max(0, length - pos);
    Info& info = axis.info[i];
    info.current = i == axis.count - 1 ? room : std::clamp(info.ideal, 0, room);
    pos += info.current + kBar;
  }
}

void CSplitterEx::RecalcLayout() {
  Lay(columnsAxis_, width());
  Lay(rowsAxis_, height());
  int y = 0;
  for (int r = 0; r < rowsAxis_.count; ++r) {
    int x = 0;
    const int h = rowsAxis_.info[r].current;
    for (int c = 0; c < columnsAxis_.count; ++c) {
      const int w = columnsAxis_.info[c].current;
      if (QWidget* pane = GetPane(r, c))
        pane->setGeometry(x, y, w, h);
      x += w + kBar;
    }
    y += h + kBar;
  }
  update();
}

// Adds up the current sizes just as RecalcLayout does, so the two have to change together or the
// bars drift away from the gaps. Row bars come last and are painted over the column bars where
// they cross.
std::vector<QRect> CSplitterEx::Bars() const {
  std::vector<QRect> bars;
  int x = 0;
  for (int c = 0; c + 1 < columnsAxis_.count; ++c) {
    x += columnsAxis_.info[c].current;
    bars.emplace_back(x, 0, kBar, height());
    x += kBar;
  }
  int y = 0;
  for (int r = 0; r + 1 < rowsAxis_.count; ++r) {
    y += rowsAxis_.info[r].current;
    bars.emplace_back(0, y, width(), kBar);
    y += kBar;
  }
  return bars;
}

void CSplitterEx::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (const QRect& bar : Bars()) {
    const auto [first, second] = SplitterBarStripes(bar);
    p.fillRect(first, QColor(33, 33, 33));
    p.fillRect(second, QColor(13, 13, 13));
  }
}

void CSplitterEx::resizeEvent(QResizeEvent*) { RecalcLayout(); }
