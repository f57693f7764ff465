/*
 * Paints a small cell as a colour or an icon with an edge while the mouse is over it, and reports
 * clicks to the parent window. SetImage and SetColor choose the mode, and the mouse events keep
 * the hover flag; each asks for a repaint that reads this state.
 */
#include "widgets/MapPinStatic.h"

#include "widgets/ControlWindow.h"
#include "widgets/PaintHelpers.h"
#include "widgets/WidgetMessages.h"

#include <QMouseEvent>
#include <QPainter>

// Without tracking, move events come only while a button is held, and hovering would go unnoticed.
CMapPinStatic::CMapPinStatic(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

CMapPinStatic::CMapPinStatic(const QString& text, const QRect& rect, QWidget* parent, int id)
    : CMapPinStatic(parent) {
  setWindowTitle(text);
  setAccessibleName(text);
  setGeometry(rect);
  SetDlgCtrlID(this, id);
  show();
}

void CMapPinStatic::SetImage(const QString& path) {
  strip_ = QImage(path);
  // Set even if the file did not load; the cell then shows just its grey ground.
  imageMode_ = true;
  update();
}

void CMapPinStatic::SetColor(COLORREF colour) {
  colour_ = colour;
  imageMode_ = false;
  update();
}

void CMapPinStatic::paintEvent(QPaintEvent*) {
  QImage buffer(size(), QImage::Format_RGB32);
  {
    QPainter p(&buffer);
    QRect r = buffer.rect();
    p.fillRect(r, QColor(172, 168, 153));
    if (hover_)
      Draw3dRect(&p, r, palette().color(QPalette::Shadow), palette().color(QPalette::Light));
    // The content starts one pixel in, which leaves the hover edge visible.
    r.adjust(1, 1, -1, -1);
    if (!imageMode_)
      p.fillRect(r, ColorRefToQColor(colour_));
    else if (!strip_.isNull())
      p.drawImage(r.topLeft(), strip_, QRect(0, 0, strip_.width() / 3, strip_.height()));
  }
  // The inner block has ended the buffer's painter by now, so the image is complete before it is
  // copied.
  QPainter(this).drawImage(0, 0, buffer);
}

void CMapPinStatic::mouseMoveEvent(QMouseEvent* event) {
  // Repaints on the first move only, not on each one inside the cell.
  if (!hover_) {
    hover_ = true;
    update();
  }
  QWidget::mouseMoveEvent(event);
}

void CMapPinStatic::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QWidget::leaveEvent(event);
}

void CMapPinStatic::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that was pressed even when the cursor has left it, so
  // dragging off the cell cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    PostToParent(this, WM_MAPPIN_ICON_CLICKED, WPARAM(GetDlgCtrlID(this)), 0);
  QWidget::mouseReleaseEvent(event);
}
