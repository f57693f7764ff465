/*
 * Paints a label whose text runs by when it is too long for the width. A new text or font goes
 * through RestartScroll, which compares the text length with the estimated room and starts or
 * stops the timer. OnTimer then moves the scroll position and asks for a repaint, and paintEvent
 * draws the text from that position.
 */
#include "widgets/AnimatedLabel.h"

#include "widgets/ColorRef.h"

#include <QGuiApplication>
#include <QPainter>

int AnimatedLabelVisibleChars(int clientWidth, int widthOfW) {
  if (widthOfW <= 0)
    return 0;
  // A label 100 pixels wide with a "W" of 10 pixels counts as 20 characters; the division rounds
  // down.
  return clientWidth * 2 / widthOfW;
}

CAnimatedLabel::CAnimatedLabel(QWidget* parent)
    : CBitmapBtn(parent), m_font(QGuiApplication::font()) {}

void CAnimatedLabel::SetText(const QString& text) {
  setText(text);
  m_text = text;
  RestartScroll();
}

void CAnimatedLabel::SetLabelFont(const QFont& font) {
  m_font = font;
  RestartScroll();
}

void CAnimatedLabel::SetBackground(const QImage& background) {
  m_background = background;
  update();
}

void CAnimatedLabel::SetTextColor(COLORREF color) {
  m_textColor = color;
  update();
}

void CAnimatedLabel::RestartScroll() {
  // The running timer goes first, since the new text may fit and then no timer is wanted.
  if (m_scrolling)
    KillTimer(kScrollTimer);
  const int widthOfW = fontMetrics().horizontalAdvance(QLatin1Char('W'));
  const int visible = AnimatedLabelVisibleChars(width(), widthOfW);
  m_visibleChars = visible;
  // A label without room for "W" has nothing to show and nothing to scroll.
  if (widthOfW > 0 && visible < m_text.size()) {
    SetTimer(kScrollTimer, kScrollPeriodMs);
    m_scrolling = TRUE;
  } else {
    m_scrolling = FALSE;
  }
  m_scrollPos = 0;
  update();
}

void CAnimatedLabel::OnTimer(UINT_PTR) {
  ++m_scrollPos;
  // The position may equal the text length, which draws an empty label for one tick before the
  // text starts over.
  if (m_scrollPos > m_text.size())
    m_scrollPos = 0;
  update();
}

void CAnimatedLabel::paintEvent(QPaintEvent*) {
  // The label keeps its text itself; the window text only carried the creation caption.
  if (!text().isEmpty())
    setText(QString());
  QPainter painter(this);
  if (!m_background.isNull())
    painter.drawImage(QPoint(0, 0), m_background, rect());
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(8.0);
  painter.setFont(font);
  painter.setPen(ColorRefToQColor(m_textColor));
  if (m_scrolling)
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text.mid(m_scrollPos));
  else
    painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignVCenter, m_text);
}
