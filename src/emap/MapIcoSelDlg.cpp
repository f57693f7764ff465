/*
 * Builds one child cell per icon name, row by row in cells sized by IconPickerLayout, and hands a
 * cell's click message on unchanged to the parent.
 */
#include "emap/MapIcoSelDlg.h"

#include "widgets/ControlWindow.h"
#include "widgets/MapPinStatic.h"
#include "widgets/WidgetMessages.h"

#include <QPainter>

IconGridLayout IconPickerLayout(int count, int clientWidth) {
  IconGridLayout grid;
  // Rounds up: 9 icons take 2 rows, which makes the height 50 and each cell 25 high. With no icons
  // the height is 2 and the cell size stays unset, which avoids dividing by zero.
  grid.rows = (count + CMapIcoSelDlg::kColumns - 1) / CMapIcoSelDlg::kColumns;
  grid.height = grid.rows * CMapIcoSelDlg::kRowHeight + 2;
  if (grid.rows > 0)
    grid.cell = QSize(clientWidth / CMapIcoSelDlg::kColumns, grid.height / grid.rows);
  return grid;
}

CMapIcoSelDlg::CMapIcoSelDlg(const QString& folder, const QStringList& icons, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("CMapIcoSelDlg"));
  const int width = 8 * 28;
  const IconGridLayout grid = IconPickerLayout(int(icons.size()), width);
  resize(width, grid.height);
  for (int i = 0; i < icons.size(); ++i) {
    // Index 10 lands in column 2 of row 1, both counted from 0.
    const QRect cell(i % kColumns * grid.cell.width(), i / kColumns * grid.cell.height(),
                     grid.cell.width(), grid.cell.height());
    auto* static_ = new CMapPinStatic(QStringLiteral("Ico"), cell.adjusted(1, 1, -1, -1), this, i);
    static_->SetImage(folder + icons[i]);
    m_cells << static_;
  }
  // An explicitly hidden child stays hidden when its parent is shown.
  hide();
}

LRESULT CMapIcoSelDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MAPPIN_ICON_CLICKED)
    PostToParent(this, message, wParam, lParam);
  return 0;
}

// Returns null for an index outside the list.
CMapPinStatic* CMapIcoSelDlg::Cell(int index) const { return m_cells.value(index); }

void CMapIcoSelDlg::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), QColor(232, 232, 232));
}
