#pragma once
// The rules of the week grid of the time schedule editor, apart from its widget: where each day
// row and quarter-hour cell lies for a size of the control, which cell a point hits, which cell a
// drag has reached, what a drag does to a day, the text of the run under the pointer and the
// day strings of table TimeSchedule.

#include "events/LinkagePlans.h"

#include <QPoint>
#include <QRect>
#include <QString>

inline constexpr int kDayCells = 96;

class ScheduleGeometry {
public:
  static constexpr int kTop = 20;
  static constexpr int kLeft = 20;
  static constexpr int kNameWidth = 80; // the day names before the first cell

  ScheduleGeometry(int width = 0, int height = 0) : width_(width), height_(height) {}

  int CellWidth() const { return (width_ - 140) / 95; }
  int RowPitch() const { return (height_ - 50) / 6; }
  int RowTop(int day) const { return kTop + day * RowPitch(); }
  int CellLeft(int cell) const { return kLeft + kNameWidth + cell * CellWidth(); }
  // The painted cell: from its left edge to the next cell's, 12 high from 2 below the row top.
  QRect CellRect(int day, int cell) const {
    return QRect(CellLeft(cell), RowTop(day) + 2, CellWidth(), 12);
  }

private:
  int width_;
  int height_;
};

struct ScheduleHit {
  int day = -1; // -1: no cell
  int cell = -1;
  friend bool operator==(const ScheduleHit&, const ScheduleHit&) = default;
};

// The cell under a point: y from 2 to 14 below a row top, x from a cell's left to its right edge,
// both included (a shared edge belongs to the left cell).
ScheduleHit HitTest(const ScheduleGeometry& grid, QPoint point);
// The cell of the day that a drag has reached at x; clamped to the day.
int DragCell(const ScheduleGeometry& grid, int x);

struct ScheduleDrag {
  int day = -1;
  int start = -1;
  int end = -1;
  bool clears = false; // begun on an active cell
};
// A drag that starts on the hit cell; none when the point hits no cell.
ScheduleDrag BeginDrag(const TIME_SCHEDULE& schedule, ScheduleHit hit);
// The span from start to end, both included and in either order, made inactive or active.
void ApplyDrag(TIME_SCHEDULE* schedule, const ScheduleDrag& drag);

// "hh:mm-hh:mm" of the run of cells around the cell that share its state (24:00 after the last),
// followed by "(" activeText ")" when the run is active.
QString RunText(const TIME_SCHEDULE& schedule, int day, int cell, const QString& activeText);

// A day's 96 cells as stored: "3" for an active quarter hour, "0" for any other.
QString DayString(const std::array<int, kScheduleCells>& cells);
