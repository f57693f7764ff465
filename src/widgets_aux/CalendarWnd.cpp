/*
 * Keeps a current date, selected days, and bold and marked days for one month, and draws that
 * month as a grid. layoutDays gives each day a cell, and DayFromPoint turns a mouse position back
 * into a day number, with 0 for no day. The mouse handlers share m_hot, m_pressed, m_anchor and
 * m_end with paintDay, which picks a day's look from m_hot and m_pressed. The date moves through
 * SetDate or in mouseReleaseEvent, and both post the notification. Until Create sets m_created,
 * resizeEvent does nothing.
 */
#include "widgets_aux/CalendarWnd.h"

#include "widgets_aux/CalendarCaptionWnd.h"
#include "widgets_aux/CalendarDates.h"
#include "widgets_aux/CalendarToolBarWnd.h"
#include "widgets_aux/SysColors.h"

#include "foundation/DebugTrace.h"
#include "platform/Clock.h"
#include "widgets/PaintHelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

// The toolbar and the caption are built before m_current, m_selected and the other members
// declared after them exist, so their constructors must not read those through this pointer. Both
// stay hidden until Create has set them up.
CCalendarWnd::CCalendarWnd()
    : m_background(GetSysColor(COLOR_WINDOW)), m_lightEdge(GetSysColor(COLOR_BTNHIGHLIGHT)),
      m_darkEdge(GetSysColor(COLOR_3DDKSHADOW)), m_text(GetSysColor(COLOR_WINDOWTEXT)),
      m_selBack(GetSysColor(COLOR_BTNFACE)), m_selText(GetSysColor(COLOR_BTNTEXT)),
      m_todayBack(GetSysColor(COLOR_INFOBK)), m_todayText(GetSysColor(COLOR_INFOTEXT)),
      m_markText(80, 143, 194), m_dayFont(QStringLiteral("Arial"), 10),
      m_toolbar(std::make_unique<CCalendarToolBarWnd>(this)),
      m_caption(std::make_unique<CCalendarCaptionWnd>(this)) {
  m_toolbar->hide();
  m_caption->hide();
  SetRange({}, {});
  const QDateTime now = Clock::instance().now();
  m_current = now;
  m_daysInMonth = GetDaysInMonth(now.date().year(), now.date().month());
  m_firstDay = FirstDayOfWeekOfLocale(QLocale());
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
  // Qt does not clear the background of an opaque widget, so paintEvent has to fill the whole
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CCalendarWnd::~CCalendarWnd() = default;

BOOL CCalendarWnd::Create(DWORD style, int x, int y, QWidget* parent) {
  m_popup = (style & WS_POPUP) != 0;
  if (m_popup) {
    setParent(nullptr);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  } else {
    setParent(parent);
    if (auto* target = dynamic_cast<MessageTarget*>(parent))
      m_notify = target->GetSafeHwnd();
  }
  setGeometry(x, y, 100, 100);

  if (!m_toolbar->Create()) {
    DebugTrace(u"CCalendarWnd: Can't create toolbar!\n");
    return FALSE;
  }
  m_toolbar->SetColours(m_lightEdge, m_darkEdge, m_text);
  m_toolbar->show();
  m_caption->SetMultiSelect(m_multi);
  m_caption->SetFirstDayOfWeek(m_firstDay);
  m_caption->SetDate(m_current.date());
  m_caption->show();

  m_boldFont = QApplication::font();
  m_boldFont.setWeight(QFont::Weight(800));
  m_boldFont.setUnderline(true);
  const QFontMetrics gui(QApplication::font());
  // One and a half text lines serve as the layout unit: a font height of 16 gives 24, a caption of
  // 48 and a window of 216 plus the bar.
  const int unit = gui.height() * 3 / 2;
  m_captionHeight = 2 * unit;
  // Set before the resize, since without it resizeEvent returns at once and the children and
  // m_daysArea would get no geometry.
  m_created = true;
  resize(16 * gui.maxWidth(), 9 * unit + m_toolbar->BarHeight());
  m_daysInMonth = GetDaysInMonth(m_current.date().year(), m_current.date().month());
  layoutDays();
  if (style & WS_VISIBLE)
    show();
  return TRUE;
}

void CCalendarWnd::resizeEvent(QResizeEvent*) {
  if (!m_created)
    return;
  const int cx = width(), cy = height();
  const int bar = m_toolbar->BarHeight();
  m_toolbar->setGeometry(2, cy - bar - 2, cx - 4, bar);
  m_caption->setGeometry(2, 2, cx - 4, m_captionHeight);
  // The corners of a QRect are inclusive, hence the extra -1. With cx = 200 the area runs from 10
  // to 189 and is 180 pixels wide.
  m_daysArea = QRect(QPoint(10, m_captionHeight + 5), QPoint(cx - 10 - 1, cy - bar - 5 - 1));
  layoutDays();
}

// A day's column comes from its weekday and the first day of the week, and the row steps down
// after column 7. Six rows are enough: 31 days starting in column 7 take 1 + 28 + 2 cells. Integer
// division leaves a remainder unused, so a width of 180 gives columns of 25 and 5 spare pixels.
// Cells past the month's end become null.
void CCalendarWnd::layoutDays() {
  const int columnWidth = m_daysArea.width() / 7;
  const int rowHeight = m_daysArea.height() / 6;
  int top = m_daysArea.top();
  const QDate first(m_current.date().year(), m_current.date().month(), 1);
  for (int d = 1; d <= m_daysInMonth; ++d) {
    const int c = DayColumn(WeekdayOf(first.addDays(d - 1)), m_firstDay);
    const int left = m_daysArea.left() + (c - 1) * columnWidth;
    m_cells[size_t(d - 1)] = QRect(left, top, columnWidth, rowHeight);
    if (c == 7)
      top += rowHeight;
  }
  for (int d = m_daysInMonth + 1; d <= 31; ++d)
    m_cells[size_t(d - 1)] = QRect();
}

QRect CCalendarWnd::DayRect(int day) const {
  return day >= 1 && day <= m_daysInMonth ? m_cells[size_t(day - 1)] : QRect();
}

// Day 0 and days beyond the month have a null rectangle, so callers can pass "no day" without a
// check. The default margin also covers the right edge line that paintDay draws one pixel outside
// the cell.
void CCalendarWnd::repaintDay(int day, int grow) {
  const QRect r = DayRect(day);
  if (!r.isNull())
    update(r.adjusted(-grow, -grow, grow, grow));
}

void CCalendarWnd::notifyParent() {
  PostMessage(m_notify, WM_CALENDAR_DATE_CHANGED, WPARAM(m_id), 0);
}

// --- the model --------------------------------------------------------------------------------

BOOL CCalendarWnd::SetDate(const QDateTime& date) {
  if (!IsDateInRange(date))
    return FALSE;
  const QDate old = m_current.date();
  m_current = date;
  m_daysInMonth = GetDaysInMonth(date.date().year(), date.date().month());
  m_selected = RemapDays(m_selected, old, date.date());
  layoutDays();
  m_caption->SetDate(date.date());
  update(m_daysArea);
  notifyParent();
  return TRUE;
}

// An invalid bound, or one beyond the calendar's own limit, falls back to that limit. m_current
// stays as it is even if it lies outside the new range.
void CCalendarWnd::SetRange(const QDateTime& lower, const QDateTime& upper) {
  m_lower = lower.isValid() && lower > CalendarLowestDate() ? lower : CalendarLowestDate();
  if (!upper.isValid() || upper == CalendarZeroDate())
    m_upper = CalendarHighestDate();
  else
    m_upper = std::min(upper, CalendarHighestDate());
  update();
}

// Both bounds are inclusive and compared with their time of day; a bound equal to the zero date
// sets no limit.
bool CCalendarWnd::IsDateInRange(const QDateTime& date) const {
  if (!date.isValid())
    return false;
  if (m_lower != CalendarZeroDate() && date < m_lower)
    return false;
  if (m_upper != CalendarZeroDate() && date > m_upper)
    return false;
  return true;
}

void CCalendarWnd::SetMultiSelect(BOOL multi) {
  if (bool(multi) == bool(m_multi))
    return;
  m_multi = multi;
  m_selected.clear();
  if (m_created) {
    m_caption->SetMultiSelect(multi);
    m_caption->update();
    update();
  }
}

BOOL CCalendarWnd::SetDayBold(int day, BOOL bold) {
  if (day < 1 || day > 31)
    return FALSE;
  if (!bold && !m_bold.contains(day))
    return FALSE;
  if (bold && !m_bold.contains(day))
    m_bold << day;
  else if (!bold)
    m_bold.removeAll(day);
  repaintDay(day);
  return TRUE;
}

void CCalendarWnd::ClearBoldDays() {
  const QList<int> removed = std::exchange(m_bold, {});
  for (int d : removed)
    repaintDay(d);
}

void CCalendarWnd::MarkDay(int index, BOOL mark) {
  if (index < 0 || index > 30)
    return;
  if (mark)
    m_marks[size_t(index)] = true;
  repaintDay(index + 1);
}

void CCalendarWnd::ClearMarks() {
  m_marks.fill(false);
  for (int d = 1; d <= 31; ++d)
    repaintDay(d);
}

bool CCalendarWnd::IsDaySelected(int day) const {
  if (day < 1 || day > m_daysInMonth)
    return false;
  return m_multi ? m_selected.contains(day) : m_current.date().day() == day;
}

void CCalendarWnd::SelectDay(int day) {
  if (m_selected.contains(day))
    return;
  // Keeps the list ascending: 5 added to {3, 9} goes in before 9.
  const auto at = std::upper_bound(m_selected.begin(), m_selected.end(), day);
  m_selected.insert(at, day);
  repaintDay(day);
}

void CCalendarWnd::UnselectDay(int day) {
  if (m_selected.removeAll(day) > 0)
    repaintDay(day);
}

void CCalendarWnd::ClearSelection() {
  const QList<int> removed = std::exchange(m_selected, {});
  for (int d : removed)
    repaintDay(d);
  update();
}

// Days outside the range, each tested at midnight, are skipped, so they can be neither hovered nor
// clicked.
int CCalendarWnd::DayFromPoint(QPoint point) const {
  const QDate month(m_current.date().year(), m_current.date().month(), 1);
  for (int d = 1; d <= m_daysInMonth; ++d)
    if (IsDateInRange(QDateTime(month.addDays(d - 1), QTime(0, 0))) &&
        m_cells[size_t(d - 1)].contains(point))
      return d;
  return 0;
}

BOOL CCalendarWnd::Navigate(int button) {
  if (button < 0 || button > 4)
    return FALSE;
  const QDateTime target =
      NavigationTarget(m_current, button, Clock::instance().now().date(), m_lower, m_upper);
  BOOL moved = FALSE;
  if (target == m_current || !SetDate(target))
    QApplication::beep();
  else
    moved = TRUE;
  // Marks are stored by day number and would otherwise carry over to the same days of the new
  // month.
  ClearMarks();
  return moved;
}

// Without Ctrl the selection is emptied first, so every matching day ends up selected; with Ctrl
// each matching day flips by itself.
void CCalendarWnd::ToggleWeekday(int weekday, bool ctrl) {
  if (!ctrl)
    ClearSelection();
  const QDate month(m_current.date().year(), m_current.date().month(), 1);
  for (int d = 1; d <= m_daysInMonth; ++d) {
    if (WeekdayOf(month.addDays(d - 1)) != weekday)
      continue;
    if (m_selected.contains(d))
      UnselectDay(d);
    else
      SelectDay(d);
  }
  update();
}

// --- the mouse and the keyboard ---------------------------------------------------------------

void CCalendarWnd::setHot(int day) {
  if (day == m_hot)
    return;
  // While a day is held down, paintDay shows no other day as hot, so just the pressed day needs
  // repainting when the mouse enters or leaves it.
  if (m_pressed == 0 || m_hot == m_pressed)
    repaintDay(m_hot);
  if (m_pressed == 0 || day == m_pressed)
    repaintDay(day);
  m_hot = day;
  setCursor(Qt::PointingHandCursor);
}

// Moves the free end of a Shift range while the anchor stays. With anchor 10 and end 14, a move to
// 8 unselects 11 to 14 and selects 8 to 10.
void CCalendarWnd::dragTo(int day) {
  if (!m_multi || m_anchor < 1 || day == 0 || day == m_anchor)
    return;
  const int low = std::min(m_anchor, day), high = std::max(m_anchor, day);
  const int oldLow = std::min(m_anchor, m_end), oldHigh = std::max(m_anchor, m_end);
  for (int d = oldLow; d <= oldHigh; ++d)
    if (d < low || d > high)
      UnselectDay(d);
  for (int d = low; d <= high; ++d)
    SelectDay(d);
  m_end = day;
  // With no pressed day, mouseReleaseEvent does not take the end of the drag for a click, which
  // would move the current date.
  m_pressed = 0;
}

void CCalendarWnd::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() != Qt::LeftButton || !rect().contains(pos))
    return;
  setFocus(Qt::MouseFocusReason);
  const int day = DayFromPoint(pos);
  m_pressed = m_hot = day;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  int start = day;
  if (shift) {
    // Reads the selection that ClearSelection empties next, so the order matters.
    start = ShiftSelectionStart(m_selected, day);
    ClearSelection();
  } else if (!ctrl) {
    ClearSelection();
  }
  repaintDay(day);
  setCursor(Qt::ClosedHandCursor);
  if (!m_multi)
    return;
  if (shift && day > 0) {
    m_anchor = start;
    m_end = day;
    SelectDay(start);
    dragTo(day);
  } else {
    m_anchor = m_end = -1;
  }
}

void CCalendarWnd::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const int day = rect().contains(pos) ? DayFromPoint(pos) : 0;
  if ((event->buttons() & Qt::LeftButton) && (event->modifiers() & Qt::ShiftModifier))
    dragTo(day);
  setHot(day);
}

void CCalendarWnd::leaveEvent(QEvent*) {
  if (m_pressed == 0)
    setHot(0);
}

void CCalendarWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return;
  m_anchor = m_end = -1;
  const QPoint pos = event->position().toPoint();
  const int day = rect().contains(pos) ? DayFromPoint(pos) : 0;
  if (day != 0 && day == m_pressed) {
    // Here today is the calendar's current date, not the clock's. The chosen day keeps its hour
    // and minute but not its seconds, so clicking the current day at 14:35:20 counts as a change
    // to 14:35:00.
    const QDate today = m_current.date();
    const QDateTime chosen(QDate(today.year(), today.month(), day),
                           QTime(m_current.time().hour(), m_current.time().minute(), 0));
    if (m_multi) {
      if ((event->modifiers() & Qt::ControlModifier) && IsDaySelected(day))
        UnselectDay(day);
      else
        SelectDay(day);
      if (chosen != m_current) {
        m_current = chosen;
        notifyParent();
      }
      setCursor(Qt::PointingHandCursor);
    } else if (chosen != m_current) {
      repaintDay(m_current.date().day());
      repaintDay(day);
      m_current = chosen;
      notifyParent();
    }
  }
  const int hot = m_hot, pressed = m_pressed;
  m_hot = m_pressed = 0;
  repaintDay(hot);
  repaintDay(pressed);
}

void CCalendarWnd::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape)
    releaseMouse();
  else
    QWidget::keyPressEvent(event);
}

// Losing the focus drops a press in progress, so the release that follows selects nothing.
void CCalendarWnd::focusOutEvent(QFocusEvent*) {
  repaintDay(m_hot);
  m_anchor = m_end = -1;
  m_hot = m_pressed = 0;
}

// --- painting ---------------------------------------------------------------------------------

void CCalendarWnd::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setFont(m_dayFont);
  p.fillRect(rect(), m_background);
  const QRect outer = rect(), inner = rect().adjusted(1, 1, -1, -1);
  if (m_popup) {
    Draw3dRect(&p, outer, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    Draw3dRect(&p, inner, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  } else {
    Draw3dRect(&p, outer, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    Draw3dRect(&p, inner, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_3DLIGHT));
  }
  const QDate today = Clock::instance().now().date();
  for (int d = 1; d <= m_daysInMonth; ++d)
    paintDay(p, d, event->rect(), today);
}

// A selected day is drawn as selected even if it is today. A mark sets the text colour in either
// case, and grey for a day out of range overrides them all.
void CCalendarWnd::paintDay(QPainter& p, int d, const QRect& clip, const QDate& today) {
  const QRect cell = m_cells[size_t(d - 1)];
  if (!cell.intersects(clip))
    return;
  const QDate date(m_current.date().year(), m_current.date().month(), d);
  const bool marked = m_marks[size_t(d - 1)];
  QColor text = marked ? m_markText : m_text;
  bool sunken = false;
  if (IsDaySelected(d)) {
    p.fillRect(cell, m_selBack);
    text = marked ? m_markText : m_selText;
    if (m_multi) {
      // Adjoining selected days merge into one block, with an edge drawn just where the neighbour
      // is not selected. Side neighbours must share the row, so a day in column 1 does not join
      // the day before it; the ones above and below are 7 days away, 3 and 17 for day 10.
      const int column = DayColumn(WeekdayOf(date), m_firstDay);
      const bool left = d > 1 && column != 1 && IsDaySelected(d - 1);
      const bool right = d < m_daysInMonth && column != 7 && IsDaySelected(d + 1);
      const bool above = d - 7 >= 1 && IsDaySelected(d - 7);
      const bool below = d + 7 <= m_daysInMonth && IsDaySelected(d + 7);
      if (!left)
        p.fillRect(cell.left(), cell.top(), 1, cell.height(), m_darkEdge);
      if (!above)
        p.fillRect(cell.left(), cell.top(), cell.width(), 1, m_darkEdge);
      if (!right)
        p.fillRect(cell.left() + cell.width(), cell.top(), 1, cell.height(), m_lightEdge);
      if (!below)
        p.fillRect(cell.left(), cell.top() + cell.height() - 1, cell.width(), 1, m_lightEdge);
    } else {
      sunken = true;
    }
  } else if (date == today) {
    p.fillRect(cell, m_todayBack);
    text = marked ? m_markText : m_todayText;
    sunken = true;
  }
  if (!IsDateInRange(QDateTime(date, QTime(0, 0))))
    text = GetSysColor(COLOR_GRAYTEXT);
  p.setFont(m_bold.contains(d) ? m_boldFont : m_dayFont);
  p.setPen(text);
  p.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, QString::number(d));
  p.setFont(m_dayFont);
  // A hot day looks raised and sinks when pressed; moving off it with the button held raises it
  // again. The raised look wins over the sunken frame of the selected day or today.
  const bool raised = (d == m_pressed && d != m_hot) || (d == m_hot && m_pressed == 0);
  if ((d == m_pressed && d == m_hot) || (sunken && !raised))
    Draw3dRect(&p, cell, m_darkEdge, m_lightEdge);
  else if (raised)
    Draw3dRect(&p, cell, m_lightEdge, m_darkEdge);
}
