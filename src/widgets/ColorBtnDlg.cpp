/*
 * Offers a grid of fixed colours and a button for any other one. A clicked cell reports its index
 * through WindowProc, while the button runs the replaceable chooser. Both ways end in Choose, the
 * one place that stores the colour, hides the popup and passes the result on.
 */
#include "widgets/ColorBtnDlg.h"

#include "widgets/ColorBtn.h"
#include "widgets/ControlWindow.h"
#include "widgets/MapPinStatic.h"
#include "widgets/PaintHelpers.h"
#include "widgets/WidgetMessages.h"

#include <QColorDialog>
#include <QPushButton>

namespace {

// The template's 112 x 126 dialog units in Arial 9 points.
constexpr QSize kDialogSize(168, 205);

std::optional<COLORREF> StandardColorDialog(COLORREF initial, QWidget* parent) {
  const QColor chosen = QColorDialog::getColor(ColorRefToQColor(initial), parent);
  if (!chosen.isValid())
    return std::nullopt;
  return QColorToColorRef(chosen);
}

} // namespace

CColorBtnDlg::CColorBtnDlg(QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint), chooser_(StandardColorDialog) {
  setFont(QFont("Arial", 9));
  // The size comes first because OnInitDialog ends in LayoutCells, which divides up width() and
  // height().
  resize(kDialogSize);
  OnInitDialog();
}

CColorBtnDlg::~CColorBtnDlg() { DetachMessages(); }

// Five rows of seven hues from pale to dark, then two rows of greys from white to black.
COLORREF CColorBtnDlg::CellColor(int index) {
  const int row = index / kColumns, column = index % kColumns;
  QColor c;
  if (row < 5) {
    static constexpr int saturation[5] = {70, 150, 255, 255, 255};
    static constexpr int value[5] = {255, 255, 255, 190, 120};
    // Hues step by a seventh of the circle: 0, 51, 102 and so on to 308, stopping short of 360,
    // which would be red again.
    c = QColor::fromHsv(column * 360 / kColumns, saturation[row], value[row]);
  } else {
    const int step = (row - 5) * kColumns + column;
    // Step runs from 0 to 13 over both rows, so the greys go 255, 236 and on down to exactly 0.
    const int grey = 255 - step * 255 / (2 * kColumns - 1);
    c = QColor(grey, grey, grey);
  }
  return QColorToColorRef(c);
}

void CColorBtnDlg::OnInitDialog() {
  for (int i = 0; i < kRows * kColumns; ++i) {
    cells_[i] = new CMapPinStatic("color", QRect(), this, i);
    cells_[i]->SetColor(CellColor(i));
  }
  custom_ = new QPushButton(QString::fromUtf8("自定义颜色"), this);
  SetDlgCtrlID(custom_, kCustomColorId);
  connect(custom_, &QPushButton::clicked, this, &CColorBtnDlg::OnCustomColor);
  LayoutCells();
}

void CColorBtnDlg::LayoutCells() {
  const int cw = width() / kColumns;
  // At 168 x 205 a cell is 24 wide and (205 - 20) / 7 = 26 high, so the band starts at 130 and the
  // sixth row at 150.
  const int ch = (height() - kBand) / kRows;
  for (int i = 0; i < kRows; ++i) {
    const int rowTop = i < 5 ? i * ch : i * ch + kBand;
    for (int j = 0; j < kColumns; ++j)
      GetCell(i, j)->setGeometry(1 + j * cw, rowTop + 1, cw - 2, ch - 2);
  }
  custom_->setGeometry(0, 5 * ch, width(), kBand);
}

void CColorBtnDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayoutCells();
}

void CColorBtnDlg::ShowBelow(CColorBtn* button) {
  // A null button clears the owner: the popup opens where it last stood and the choice goes out by
  // signal only.
  owner_ = button;
  if (button)
    move(button->mapToGlobal(QPoint(0, button->height())));
  show();
}

LRESULT CColorBtnDlg::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_MAPPIN_ICON_CLICKED && wParam < cells_.size())
    Choose(cells_[wParam]->GetColor());
  return 0;
}

void CColorBtnDlg::OnCustomColor() {
  // The chooser may run its own event loop, during which this popup can be deleted; the guarded
  // pointer is then null and no member is touched. An empty chooser counts as cancelled.
  QPointer<CColorBtnDlg> self(this);
  const std::optional<COLORREF> chosen = chooser_ ? chooser_(colour_, this) : std::nullopt;
  if (self && chosen)
    Choose(*chosen);
}

// The signal goes last, so its receivers find the popup hidden and the owner, if it still exists,
// already given the colour.
void CColorBtnDlg::Choose(COLORREF colour) {
  colour_ = colour;
  hide();
  if (owner_)
    owner_->SetColor(colour);
  emit ColorChosen(colour);
}
