/*
 * Paints with plain fills, so the painter's pen and brush are neither used nor changed.
 */
#include "widgets/PaintHelpers.h"

#include <QLinearGradient>
#include <QPainter>

void Draw3dRect(QPainter* painter, const QRect& r, const QColor& topLeft,
                const QColor& bottomRight) {
  // The top and left edges stop one pixel short, so the top-right and bottom-left corners take the
  // bottomRight colour, as the right and bottom edges run full length.
  painter->fillRect(r.left(), r.top(), r.width() - 1, 1, topLeft);
  painter->fillRect(r.left(), r.top(), 1, r.height() - 1, topLeft);
  painter->fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
  painter->fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
}

void FillGradient(QPainter* painter, const QRect& rect, const QColor& from, const QColor& to,
                  Qt::Orientation orientation) {
  QLinearGradient gradient(rect.topLeft(),
                           orientation == Qt::Horizontal ? rect.topRight() : rect.bottomLeft());
  gradient.setColorAt(0, from);
  gradient.setColorAt(1, to);
  painter->fillRect(rect, gradient);
}
