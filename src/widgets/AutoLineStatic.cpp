#include "widgets/AutoLineStatic.h"

#include <QPainter>

TAutoLineStatic::TAutoLineStatic(QWidget* parent) : QLabel(parent) {}

void TAutoLineStatic::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  // Like an edit control, a last line that would be cut shows not at all.
  const int lineHeight = fontMetrics().lineSpacing();
  const int wholeLines = lineHeight > 0 ? height() / lineHeight : 0;
  QRect area = rect();
  area.setHeight(wholeLines * lineHeight);
  painter.setClipRect(area);
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
}
