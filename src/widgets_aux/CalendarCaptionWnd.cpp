/*
 * Draws the month title and the weekday header of the calendar, and turns clicks on the header
 * into weekday toggles. Resizing computes the seven cell rectangles that painting and hit testing
 * share. Hot and pressed cells are counted from 1, with 0 for none, while the weekday and header
 * lookups count from 0. The mouse handlers act only in multi-day mode, and the calendar is told of
 * a click on release.
 */
#include "widgets_aux/CalendarCaptionWnd.h"

#include "widgets_aux/CalendarDates.h"
#include "widgets_aux/CalendarWnd.h"
#include "widgets_aux/SysColors.h"
#include "widgets_aux/VerticalGradient.h"

#include "foundation/LanTable.h"
#include "widgets/PaintHelpers.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

constexpr int kFirstWeekdayText = 10273; // Sunday; Monday .. Saturday follow

// The interface language of index 0 is Simplified Chinese.
int languageIndex() { return QLocale().language() == QLocale::Chinese ? 0 : 1; }

} // namespace

CCalendarCaptionWnd::CCalendarCaptionWnd(CCalendarWnd* calendar)
    : QWidget(calendar), m_calendar(calendar) {
  // The names are stored Sunday first and must be loaded before SetFirstDayOfWeek, which builds
  // the headers from them.
  for (int i = 0; i < 7; ++i)
    m_names << GetLanText(kFirstWeekdayText + i);
  setMouseTracking(true);
  SetFirstDayOfWeek(1);
}

void CCalendarCaptionWnd::SetDate(const QDate& date) {
  m_date = date;
  update();
}

void CCalendarCaptionWnd::SetMultiSelect(bool multi) { m_multi = multi; }

void CCalendarCaptionWnd::SetFirstDayOfWeek(int day) {
  m_firstDay = day;
  m_headers.clear();
  // With first day 1 the cells take the names 1 to 6 and then 0, Monday to Sunday.
  for (int i = 0; i < 7; ++i)
    m_headers << m_names.value(WeekdayOfCell(i));
  update();
}

QString CCalendarCaptionWnd::Title() const {
  return CalendarTitle(m_date, languageIndex(), GetLanText(10263), GetLanText(10264));
}

void CCalendarCaptionWnd::resizeEvent(QResizeEvent*) {
  // Ten pixels stay free on the left; what the division leaves over goes to the right. At width
  // 230 a cell is 30 wide, the first spans 10 to 39 and the last ends at 219.
  const int w = (width() - 20) / 7;
  for (int i = 0; i < 7; ++i)
    m_cells[size_t(i)] =
        QRect(QPoint(10 + i * w, height() / 2 + 5), QPoint(10 + (i + 1) * w - 1, height() - 1 - 1));
}

void CCalendarCaptionWnd::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QRect upper(0, 0, width(), UpperBandHeight());
  FillVerticalGradient(&p, upper, RGB(0, 0, 0), RGB(84, 84, 84));
  Draw3dRect(&p, upper, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
  p.setFont(QApplication::font());
  p.setPen(GetSysColor(COLOR_CAPTIONTEXT));
  p.drawText(upper, Qt::AlignCenter | Qt::TextSingleLine, Title());

  const QRect lower(QPoint(0, upper.bottom() + 2), QPoint(width() - 1, height() - 1));
  p.fillRect(lower, m_multi ? GetSysColor(COLOR_BTNFACE) : QColor(46, 46, 46));
  p.setPen(m_multi ? GetSysColor(COLOR_BTNTEXT) : QColor(80, 143, 194));
  for (int i = 0; i < 7; ++i) {
    const QRect cell = m_cells[size_t(i)];
    if (!cell.intersects(event->rect()))
      continue;
    const bool hot = m_hot == i + 1, pressed = m_pressed == i + 1;
    // The text moves by a pixel only while the mouse is over the cell it pressed; dragging off
    // puts it back.
    p.drawText(cell.translated(hot && pressed ? QPoint(1, 1) : QPoint()),
               Qt::AlignCenter | Qt::TextSingleLine, m_headers.value(i));
    if (m_multi && (hot || pressed)) {
      const QRect frame = cell.adjusted(0, 1, 0, -1);
      // The two colours are swapped for a sunken edge; a cell that is only hot or only pressed
      // gets the raised one.
      if (hot && pressed)
        Draw3dRect(&p, frame, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
      else
        Draw3dRect(&p, frame, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    }
  }
}

int CCalendarCaptionWnd::cellAt(QPoint point) const {
  for (int i = 0; i < 7; ++i)
    if (m_cells[size_t(i)].contains(point))
      return i + 1;
  return 0;
}

void CCalendarCaptionWnd::setHot(int cell) {
  if (cell == m_hot)
    return;
  m_hot = cell;
  update();
}

void CCalendarCaptionWnd::mousePressEvent(QMouseEvent* event) {
  if (!m_multi || event->button() != Qt::LeftButton)
    return;
  m_calendar->setFocus(Qt::MouseFocusReason);
  m_pressed = m_hot = cellAt(event->position().toPoint());
  update();
}

void CCalendarCaptionWnd::mouseMoveEvent(QMouseEvent* event) {
  if (m_multi)
    setHot(cellAt(event->position().toPoint()));
}

void CCalendarCaptionWnd::leaveEvent(QEvent*) {
  // While a cell is held the hot state stays under the control of the move events, which Qt still
  // delivers outside the widget.
  if (m_multi && m_pressed == 0)
    setHot(0);
}

void CCalendarCaptionWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_multi || event->button() != Qt::LeftButton)
    return;
  const int cell = cellAt(event->position().toPoint());
  // The press ends here whatever cell the mouse is over, before the calendar is called.
  const int pressed = std::exchange(m_pressed, 0);
  m_hot = 0;
  update();
  // Pressing and releasing outside the cells gives 0 twice, so equality alone is not enough. The
  // cell is turned back to a 0-based index, and Ctrl is passed on as a flag.
  if (cell != 0 && cell == pressed)
    m_calendar->ToggleWeekday(WeekdayOfCell(cell - 1), event->modifiers() & Qt::ControlModifier);
}
