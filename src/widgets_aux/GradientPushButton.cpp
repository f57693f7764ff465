/*
 * Paints a push button with a vertical gradient and a coloured frame. The mouse handlers keep
 * hover_, while paintEvent refreshes focus_ and pressedLook_ before it calls DrawGradient and
 * DrawFrame, which read all three between them.
 */
#include "widgets_aux/GradientPushButton.h"

#include "widgets/PaintHelpers.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// A larger i gives a darker row. For i = 63 the plain look has red and green 234 and blue 243, and
// hover lifts red and green to 240. The pressed look swaps the divisors for blue: 240 plain, 234
// with hover.
COLORREF GradientShade(int i, bool hover, bool pressedLook) {
  const int redGreen = 255 - (hover ? i / 4 : i / 3);
  const int blue = pressedLook ? 255 - (hover ? i / 3 : i / 4) : 255 - i / 5;
  return RGB(redGreen, redGreen, blue);
}

// Scales a row to 0..63: row 7 of 21 gives 21. DrawGradient counts rows from the outer top, so the
// last ones can pass innerHeight and the clamp holds them at 63.
int GradientRowShade(int y, int innerHeight) {
  if (innerHeight <= 0)
    return 0;
  return std::clamp(63 * y / innerHeight, 0, 63);
}

FrameEdgePens GradientFramePens(bool hover, bool focus) {
  if (hover || !focus)
    return {RGB(250, 196, 88), RGB(251, 202, 106), RGB(252, 210, 121), RGB(229, 151, 0)};
  return {RGB(153, 198, 252), RGB(162, 189, 252), RGB(162, 201, 255), RGB(162, 201, 255)};
}

CGradientPushButton::CGradientPushButton(QWidget* parent) : QPushButton(parent) {
  // Without tracking, moves arrive just while a button is held, and hovering would go unnoticed.
  setMouseTracking(true);
}

CGradientPushButton::CGradientPushButton(const QString& text, QWidget* parent)
    : CGradientPushButton(parent) {
  setText(text);
}

void CGradientPushButton::DrawGradient(QPainter* p, const QRect& rect, int itemTop) {
  for (int row = rect.top(); row <= rect.bottom(); ++row) {
    const int shade = GradientRowShade(row - itemTop, rect.height());
    p->fillRect(QRect(rect.left(), row, rect.width(), 1),
                ColorRefToQColor(GradientShade(shade, hover_, pressedLook_)));
  }
}

void CGradientPushButton::DrawFrame(QPainter* p, const QRect& r) {
  const FrameEdgePens pens = GradientFramePens(hover_, focus_);
  p->fillRect(QRect(r.left(), r.top(), 3, r.height()), ColorRefToQColor(pens.left));
  p->fillRect(QRect(r.right() - 2, r.top(), 3, r.height()), ColorRefToQColor(pens.right));
  // Drawn after the sides, so the top and bottom colours own the corners.
  p->fillRect(QRect(r.left(), r.top(), r.width(), 2), ColorRefToQColor(pens.top));
  p->fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 2), ColorRefToQColor(pens.bottom));
  if (focus_ && !hover_) {
    p->setPen(QPen(Qt::black, 1, Qt::DotLine));
    p->setBrush(Qt::NoBrush);
    p->drawRect(r.adjusted(0, 0, -1, -1));
  }
}

void CGradientPushButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect r = rect();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
  p.setRenderHint(QPainter::Antialiasing, false);
  focus_ = hasFocus();
  pressedLook_ = focus_ || isDown() || isDefault();
  const int itemTop = r.top();
  r.adjust(kEdge, kEdge, -kEdge, -kEdge);
  DrawGradient(&p, r, itemTop);
  if (hover_ || focus_)
    DrawFrame(&p, r);
  p.setPen(isEnabled() ? palette().color(QPalette::ButtonText)
                       : palette().color(QPalette::Disabled, QPalette::ButtonText));
  p.drawText(isDown() ? r.translated(1, 1) : r, Qt::AlignCenter | Qt::TextShowMnemonic,
             text().left(kMaxText));
}

void CGradientPushButton::mouseMoveEvent(QMouseEvent* event) {
  // Repaints on the first move after entering; leaveEvent resets the flag for the next visit.
  if (!tracking_) {
    tracking_ = true;
    hover_ = true;
    update();
  }
  QPushButton::mouseMoveEvent(event);
}

void CGradientPushButton::leaveEvent(QEvent* event) {
  hover_ = tracking_ = false;
  update();
  QPushButton::leaveEvent(event);
}
