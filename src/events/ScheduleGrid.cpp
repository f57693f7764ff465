/*
 * Turns pointer positions into cells of the week, and drags into changed cells. HitTest finds the
 * pressed cell, BeginDrag makes a drag of it, DragCell tells how far it has come and ApplyDrag
 * writes the span; the caller keeps the drag between these calls.
 */
#include "events/ScheduleGrid.h"

#include <algorithm>

namespace {

bool Active(const TIME_SCHEDULE& schedule, int day, int cell) {
  return schedule.Cells[size_t(day)][size_t(cell)] == kScheduleCellActive;
}

QString ClockText(int cell) {
  const int minutes = cell * 15;
  return QString::asprintf("%02d:%02d", minutes / 60, minutes % 60);
}

} // namespace

ScheduleHit HitTest(const ScheduleGeometry& grid, QPoint point) {
  const int width = grid.CellWidth();
  // Below a control width of 235 the cell width is 0 or less, and no cell can be hit.
  if (width <= 0)
    return {};
  for (int day = 0; day < 7; ++day) {
    const int top = grid.RowTop(day);
    if (point.y() < top + 2 || point.y() > top + 14)
      continue;
    for (int cell = 0; cell < kDayCells; ++cell) {
      const int left = grid.CellLeft(cell);
      if (point.x() >= left && point.x() <= left + width)
        return {day, cell};
    }
    return {};
  }
  return {};
}

int DragCell(const ScheduleGeometry& grid, int x) {
  const int width = grid.CellWidth();
  const int first = ScheduleGeometry::kLeft + ScheduleGeometry::kNameWidth;
  if (width <= 0 || x <= first)
    return 0;
  if (x >= first + kDayCells * width)
    return kDayCells - 1;
  // The extra 1 gives a shared edge to the left cell, as in HitTest: with cells 10 wide from x
  // 100, x 110 gives 9 / 10 = 0 and x 111 gives 1.
  return std::clamp((x - first - 1) / width, 0, kDayCells - 1);
}

ScheduleDrag BeginDrag(const TIME_SCHEDULE& schedule, ScheduleHit hit) {
  if (hit.day < 0 || hit.cell < 0)
    return {};
  return {hit.day, hit.cell, hit.cell, Active(schedule, hit.day, hit.cell)};
}

void ApplyDrag(TIME_SCHEDULE* schedule, const ScheduleDrag& drag) {
  if (drag.day < 0 || drag.day > 6 || drag.start < 0 || drag.end < 0)
    return;
  // A drag to the left ends before its start: start 40 and end 36 change cells 36 to 40.
  const int from = std::min(drag.start, drag.end);
  const int to = std::min(std::max(drag.start, drag.end), kDayCells - 1);
  for (int cell = from; cell <= to; ++cell)
    schedule->Cells[size_t(drag.day)][size_t(cell)] = drag.clears ? 0 : kScheduleCellActive;
}

QString RunText(const TIME_SCHEDULE& schedule, int day, int cell, const QString& activeText) {
  const bool active = Active(schedule, day, cell);
  int first = cell;
  while (first > 0 && Active(schedule, day, first - 1) == active)
    --first;
  int last = cell;
  while (last < kDayCells - 1 && Active(schedule, day, last + 1) == active)
    ++last;
  // The run ends where the next cell would begin: cells 32 to 35 give "08:00-09:00".
  QString text = ClockText(first) + u'-' + ClockText(last + 1);
  if (active)
    text += u'(' + activeText + u')';
  return text;
}

QString DayString(const std::array<int, kScheduleCells>& cells) {
  QString day;
  day.reserve(kDayCells);
  for (int cell = 0; cell < kDayCells; ++cell)
    day += cells[size_t(cell)] == kScheduleCellActive ? u'3' : u'0';
  return day;
}
