/*
 * Draws the whole button into an image that the paint event copies out, with usePicture_ choosing
 * between colour and picture; pressed, hovered and focused states make no difference to the look.
 */
#include "widgets/ColorBtn.h"

#include "widgets/PaintHelpers.h"

#include <QPainter>

CColorBtn::CColorBtn(QWidget* parent) : QAbstractButton(parent) {}

void CColorBtn::SetImage(const QString& path) {
  picture_ = QImage(path);
  usePicture_ = true;
  update();
}

void CColorBtn::SetColor(COLORREF colour) {
  colour_ = colour;
  usePicture_ = false;
  update();
}

QImage CColorBtn::DrawItem() const {
  const int w = width(), h = height();
  QImage buffer(size(), QImage::Format_RGB32);
  QPainter p(&buffer);
  QRect r = buffer.rect();
  p.fillRect(r, Qt::white);
  const QColor grey(0xB9, 0xB9, 0xB9);
  const QColor shadow = palette().color(QPalette::Shadow);
  Draw3dRect(&p, r, grey, shadow);
  r.adjust(2, 2, -2, -2);
  Draw3dRect(&p, r, shadow, grey);

  const QRect swatch = buffer.rect().adjusted(7, 7, -7, -7);
  // At the hinted size of 60 x 24 the swatch is 46 x 10. In picture mode without a loaded picture
  // it stays white.
  if (!usePicture_)
    p.fillRect(swatch, ColorRefToQColor(colour_));
  else if (!picture_.isNull())
    p.drawImage(swatch, picture_, QRect(0, 0, picture_.width() / 3, picture_.height()));

  p.fillRect(QRect(QPoint(w - 9, h - 7), QPoint(w - 5, h - 5)), QColor(0xF0, 0xF0, 0xF0));
  p.setPen(Qt::black);
  // The mark is a triangle pointing down, in rows of 5, 3 and 1 pixels.
  p.drawLine(w - 8, h - 6, w - 4, h - 6);
  p.drawLine(w - 7, h - 5, w - 5, h - 5);
  p.drawPoint(w - 6, h - 4);
  return buffer;
}

void CColorBtn::paintEvent(QPaintEvent*) { QPainter(this).drawImage(0, 0, DrawItem()); }
