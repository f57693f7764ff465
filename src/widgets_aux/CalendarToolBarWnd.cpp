/*
 * Draws the navigation bar of the calendar and turns presses on its five buttons into Navigate
 * calls. Create must succeed before the bar is laid out and painted, because it supplies the
 * glyphs and the sizes that resizing uses. Hot and pressed buttons are indices with -1 for none,
 * and together they decide the look of a button and whether the repeat timer acts. Holding a
 * button repeats the step, and a release over the same button makes one more.
 */
#include "widgets_aux/CalendarToolBarWnd.h"

#include "widgets_aux/CalendarWnd.h"
#include "widgets_aux/NumberedResources.h"
#include "widgets_aux/SysColors.h"
#include "widgets_aux/VerticalGradient.h"

#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "widgets/PaintHelpers.h"
#include "widgets/TransparentBitmap.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr UINT kGlyphBitmap = 178;
constexpr int kGlyphCount = 10;
constexpr UINT_PTR kRepeatTimer = 1;
constexpr int kTodayButton = 2;
constexpr int kToolTexts[5] = {10249, 10260, 0, 10261, 10262};

} // namespace

CCalendarToolBarWnd::CCalendarToolBarWnd(CCalendarWnd* calendar)
    : QWidget(calendar), m_calendar(calendar) {
  setMouseTracking(true);
}

bool CCalendarToolBarWnd::Create() {
  const QImage strip = LoadImageResource(ResourceKind::Bitmap, kGlyphBitmap);
  // A strip narrower than the glyph count would give glyphs of zero width. Failing here leaves the
  // earlier glyphs and sizes as they were.
  if (strip.isNull() || strip.width() < kGlyphCount) {
    DebugTrace(u"CCalendarToolBarWnd: Can't load images list!\n");
    return false;
  }
  const int w = strip.width() / kGlyphCount;
  m_glyphs.clear();
  for (int i = 0; i < kGlyphCount; ++i)
    m_glyphs << WithTransparentColor(strip.copy(i * w, 0, w, strip.height()), qRgb(255, 0, 255));
  m_glyphWidth = w;
  m_glyphHeight = strip.height();
  const QFontMetrics gui(QApplication::font());
  // The buttons must hold both the text and a glyph. With glyphs 16 high and a font of 15 the size
  // is 32 and the bar height 50.
  m_buttonSize = std::max(gui.height(), 2 * m_glyphHeight);
  m_barHeight = m_buttonSize * 3 / 2 + 2;
  m_todayLabel = GetLanText(10266);
  return true;
}

void CCalendarToolBarWnd::SetColours(const QColor& light, const QColor& dark, const QColor& text) {
  m_light = light;
  m_dark = dark;
  m_text = text;
}

QString CCalendarToolBarWnd::ToolTipText(int button) const {
  // The today button has the text number 0 and so gets no tip, like a point outside the buttons.
  return button >= 0 && button < 5 && kToolTexts[button] ? GetLanText(kToolTexts[button])
                                                         : QString();
}

void CCalendarToolBarWnd::resizeEvent(QResizeEvent*) {
  const QRect client = rect();
  const int b = m_buttonSize, h = m_glyphHeight;
  const int t = client.top() + 2;
  const int y = t + (client.bottom() + 1 - t - b) / 2;
  const int left = client.left(), right = client.right() + 1;
  // The end is exclusive, while QRect corners are inclusive, hence the 1 taken off.
  auto span = [y, b](int from, int to) {
    return QRect(QPoint(from, y), QPoint(to - 1, y + b - 1));
  };
  // The arrows are placed from both ends and the today button fills what remains, so 0, 1, 4 and 3
  // must be set before 2. With glyphs 16 high and a width of 300 they span 10 to 41, 43 to 74, 258
  // to 289 and 225 to 256, and today gets 76 to 223, with one pixel between neighbours.
  m_buttons[0] = span(left + 10, left + 10 + 2 * h);
  m_buttons[1] = span(m_buttons[0].right() + 2, m_buttons[0].right() + 2 + 2 * h);
  m_buttons[4] = span(right - 10 - 2 * h, right - 10);
  m_buttons[3] = span(m_buttons[4].left() - 1 - 2 * h, m_buttons[4].left() - 1);
  m_buttons[2] = span(m_buttons[1].right() + 2, m_buttons[3].left() - 1);
}

bool CCalendarToolBarWnd::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = ToolTipText(buttonAt(help->pos()));
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), tip, this);
    return true;
  }
  return QWidget::event(event);
}

void CCalendarToolBarWnd::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  FillVerticalGradient(&p, rect(), RGB(0, 0, 0), RGB(84, 84, 84));
  for (int i = 0; i < 5; ++i) {
    const QRect r = m_buttons[size_t(i)];
    if (!r.intersects(event->rect()))
      continue;
    const bool hot = m_hot == i, pressed = m_pressedButton == i;
    const QPoint shift = hot && pressed ? QPoint(1, 1) : QPoint();
    if (i == kTodayButton) {
      p.setFont(QApplication::font());
      p.setPen(hot ? GetSysColor(COLOR_HIGHLIGHT) : m_text);
      p.drawText(r.translated(shift), Qt::AlignCenter | Qt::TextSingleLine, m_todayLabel);
    } else {
      // The strip holds the five normal glyphs first and then the five hot ones, in button order.
      // The slot of the today button is passed over, as it shows text.
      const QImage& glyph = m_glyphs[hot ? i + 5 : i];
      const QPoint at(r.left() + (r.width() - glyph.width()) / 2,
                      r.top() + (r.height() - glyph.height()) / 2);
      p.drawImage(at + shift, glyph);
    }
    // Raised when only hot or only pressed, sunken when both, no edge when neither.
    if (hot != pressed)
      Draw3dRect(&p, r, m_light, m_dark);
    else if (hot && pressed)
      Draw3dRect(&p, r, m_dark, m_light);
  }
}

int CCalendarToolBarWnd::buttonAt(QPoint point) const {
  for (int i = 0; i < 5; ++i)
    if (m_buttons[size_t(i)].contains(point))
      return i;
  return -1;
}

void CCalendarToolBarWnd::setHot(int button) {
  if (button == m_hot)
    return;
  // While a button is held, only that button is repainted as the mouse enters or leaves it; the
  // others must not light up. The empty rectangle used for no button repaints nothing.
  if (m_pressedButton < 0 || m_hot == m_pressedButton)
    update(m_hot >= 0 ? m_buttons[size_t(m_hot)] : QRect());
  if (m_pressedButton < 0 || button == m_pressedButton)
    update(button >= 0 ? m_buttons[size_t(button)] : QRect());
  m_hot = button;
  setCursor(Qt::PointingHandCursor);
}

void CCalendarToolBarWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return;
  m_calendar->setFocus(Qt::MouseFocusReason);
  const int button = buttonAt(event->position().toPoint());
  m_pressedButton = m_hot = button;
  if (button < 0)
    return;
  update(m_buttons[size_t(button)]);
  setCursor(Qt::ClosedHandCursor);
  // Today does not repeat, since a second step would lead to the same day.
  if (button != kTodayButton) {
    m_autoRepeat = true;
    m_ticks = 0;
    SetTimer(kRepeatTimer, 300);
  }
}

void CCalendarToolBarWnd::OnTimer(UINT_PTR id) {
  // Dragging off the held button pauses the repeat without stopping the timer; coming back resumes
  // it.
  if (id != kRepeatTimer || m_pressedButton < 0 || m_hot != m_pressedButton)
    return;
  m_calendar->Navigate(m_pressedButton);
  if (!m_autoRepeat)
    return;
  // The first ten steps raise the count from 0 to 10; the eleventh switches from 300 to 100
  // milliseconds. Clearing the flag keeps later steps from setting the timer again.
  if (m_ticks == 10) {
    m_autoRepeat = false;
    SetTimer(kRepeatTimer, 100);
  } else {
    ++m_ticks;
  }
}

void CCalendarToolBarWnd::mouseMoveEvent(QMouseEvent* event) {
  setHot(buttonAt(event->position().toPoint()));
}

void CCalendarToolBarWnd::leaveEvent(QEvent*) {
  // A held button keeps its state, because moves outside the bar still arrive until the release.
  if (m_pressedButton < 0)
    setHot(-1);
}

void CCalendarToolBarWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return;
  KillTimer(kRepeatTimer);
  // The pressed state is cleared before Navigate runs, so the calendar is called with the press
  // already over.
  const int pressed = std::exchange(m_pressedButton, -1);
  // The test for 0 or more matters because a press and release off the buttons both give -1.
  if (pressed >= 0 && buttonAt(event->position().toPoint()) == pressed) {
    m_calendar->Navigate(pressed);
    setCursor(Qt::PointingHandCursor);
  }
  m_hot = -1;
  update();
}
