#pragma once
// A day string of the schedule with the cells from..to (both included) set to 3, the rest 0.

#include "events/ScheduleGrid.h"

#include <QString>

inline QString Span(int from, int to) {
  QString day(kDayCells, u'0');
  for (int cell = from; cell <= to; ++cell)
    day[cell] = u'3';
  return day;
}
