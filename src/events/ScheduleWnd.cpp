/*
 * Paints the week grid and lets the mouse edit the widget's own copy of the schedule. A press
 * starts a drag, moves shift its end, and only the release writes the span into the schedule;
 * without a drag, a move shows the tooltip of the run under the pointer. Painting and hit tests
 * both take their geometry from the current size, so they agree after a resize.
 */
#include "events/ScheduleWnd.h"

#include "foundation/LanTable.h"
#include "widgets/SkinPalette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kActiveText = 10897;
const QColor kActive(0, 128, 0);
const QColor kInactive(105, 105, 105);
const QColor kDragSpan(143, 183, 245);

} // namespace

CScheduleWnd::CScheduleWnd(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CScheduleWnd"));
  // Without tracking, Qt reports moves only while a button is held, and hovering would show no
  // tooltip.
  setMouseTracking(true);
  Init();
}

void CScheduleWnd::Init() {
  m_dayNames.clear();
  for (int day = 0; day < 7; ++day)
    m_dayNames << GetLanText(10273 + day);
  m_drag = {};
  m_dragging = false;
  SetSchedule(nullptr);
}

void CScheduleWnd::SetSchedule(const TIME_SCHEDULE* schedule) {
  m_schedule = schedule ? *schedule : TIME_SCHEDULE{};
  // If the schedule is replaced during a drag, the day of -1 makes ApplyDrag change nothing at the
  // release.
  m_drag.day = -1;
  update();
}

void CScheduleWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const ScheduleGeometry grid = Geometry();
  const int width = grid.CellWidth();
  if (width <= 0)
    return;
  const int firstLeft = grid.CellLeft(0);
  QFont hours(QStringLiteral("Arial"));
  hours.setPixelSize(13);
  QFont names(QStringLiteral("Arial"));
  names.setPixelSize(15);
  const int spanFrom = std::min(m_drag.start, m_drag.end);
  const int spanTo = std::max(m_drag.start, m_drag.end);
  for (int day = 0; day < 7; ++day) {
    const int top = grid.RowTop(day);
    painter.setPen(QColor(SkinPalette::Muted));
    painter.setFont(hours);
    static const char* const kHours[5] = {"0:00", "6:00", "12:00", "18:00", "24:00"};
    for (int i = 0; i < 5; ++i) {
      // 24 cells are six hours. Each label starts 8 pixels left of its hour line, the one for
      // 18:00 13 pixels.
      const int x = ScheduleGeometry::kLeft + 72 + i * 24 * width - (i == 3 ? 5 : 0);
      painter.drawText(QPoint(x, top - 4), QString::fromLatin1(kHours[i]));
    }
    painter.setPen(QColor(SkinPalette::Text));
    painter.setFont(names);
    painter.drawText(QRect(ScheduleGeometry::kLeft, top, ScheduleGeometry::kNameWidth, 18),
                     Qt::AlignLeft | Qt::AlignVCenter, m_dayNames.value(day));
    for (int cell = 0; cell < kDayCells; ++cell) {
      QColor fill =
          m_schedule.Cells[size_t(day)][size_t(cell)] == kScheduleCellActive ? kActive : kInactive;
      // The span is only painted over here; the cells below it keep their state until the release.
      if (m_dragging && day == m_drag.day && cell >= spanFrom && cell <= spanTo)
        fill = kDragSpan;
      painter.fillRect(grid.CellRect(day, cell), fill);
    }
    painter.setPen(QColor(SkinPalette::Window));
    // One line more than there are cells closes the last one. Each fourth line is a full hour and
    // drawn longer.
    for (int cell = 0; cell <= kDayCells; ++cell) {
      const int x = firstLeft + cell * width;
      const bool hour = cell % 4 == 0;
      painter.drawLine(x, top + (hour ? 0 : 2), x, top + (hour ? 16 : 14));
    }
  }
}

void CScheduleWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return;
  const ScheduleHit hit = HitTest(Geometry(), event->position().toPoint());
  if (hit.day < 0)
    return;
  m_drag = BeginDrag(m_schedule, hit);
  m_dragging = true;
  // The grab keeps moves and the release coming here when the pointer leaves the widget;
  // mouseReleaseEvent gives it back.
  grabMouse();
  update();
}

void CScheduleWnd::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (m_dragging) {
    // The drag stays in the day where it began, wherever the pointer goes.
    m_drag.end = DragCell(Geometry(), point.x());
    update();
    return;
  }
  const ScheduleHit hit = HitTest(Geometry(), point);
  if (hit.day < 0) {
    m_tip.clear();
    QToolTip::hideText();
    return;
  }
  m_tip = RunText(m_schedule, hit.day, hit.cell, GetLanText(kActiveText));
  QToolTip::showText(event->globalPosition().toPoint(), m_tip, this, QRect(), 500);
}

void CScheduleWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_dragging)
    return;
  ApplyDrag(&m_schedule, m_drag);
  m_dragging = false;
  releaseMouse();
  update();
}
