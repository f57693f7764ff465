#include "widgets_aux/WndStatic.h"

#include "widgets/PaintHelpers.h"

#include <QMouseEvent>

CWndStatic::CWndStatic(QWidget* parent) : QLabel(parent) {
  setFocusPolicy(Qt::NoFocus); // only a left click gives it the focus
  setAutoFillBackground(true);
  SetBkColor(kNormal);
}

void CWndStatic::SetBkColor(COLORREF colour) {
  colour_ = colour;
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ColorRefToQColor(colour));
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);
  repaint();
}

void CWndStatic::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    setFocus(Qt::MouseFocusReason);
  QLabel::mousePressEvent(event);
}

void CWndStatic::focusInEvent(QFocusEvent* event) {
  SetBkColor(kFocused);
  QLabel::focusInEvent(event);
}

void CWndStatic::focusOutEvent(QFocusEvent* event) {
  SetBkColor(kNormal);
  QLabel::focusOutEvent(event);
}
