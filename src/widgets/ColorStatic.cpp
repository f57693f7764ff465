#include "widgets/ColorStatic.h"

#include "widgets/ColorRef.h"

#include <QPainter>

CColorStatic::CColorStatic(QWidget* parent) : QLabel(parent) {
  // Qt repaints the parent under a child that paints no background of its own, on every change
  // of text or font, which is what keeps old letters from showing.
  setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
}

void CColorStatic::SetTextColor(COLORREF color) {
  m_textColor = color;
  update();
}

void CColorStatic::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A disabled label greys out whatever its colour, as the platform's statics do.
  const QColor color = !isEnabled() ? palette().color(QPalette::Disabled, QPalette::WindowText)
                       : m_textColor == kSystemButtonText ? palette().color(QPalette::ButtonText)
                                                          : ColorRefToQColor(m_textColor);
  p.setPen(color);
  p.setFont(font());
  const int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
  p.drawText(contentsRect(), flags, text());
}
