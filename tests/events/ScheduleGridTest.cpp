// The rules of the week grid: where a point hits, which cell a drag reaches, what a drag does to
// its day, the run text of the tooltip and the stored day strings.
#include "events/ScheduleGrid.h"
#include "DaySpan.h"

#include <gtest/gtest.h>

namespace {

// Cells 10 wide from x 100, rows 40 apart from y 20: a 1090 x 290 control.
const ScheduleGeometry kGrid(1090, 290);

TIME_SCHEDULE WithSpan(int day, int from, int to) {
  TIME_SCHEDULE schedule;
  for (int cell = from; cell <= to; ++cell)
    schedule.Cells[size_t(day)][size_t(cell)] = kScheduleCellActive;
  return schedule;
}

QString Cells(const TIME_SCHEDULE& schedule, int day) {
  return DayString(schedule.Cells[size_t(day)]);
}

} // namespace

TEST(ScheduleGrid, GeometryFollowsTheControlsSize) {
  EXPECT_EQ(kGrid.CellWidth(), 10);
  EXPECT_EQ(kGrid.RowPitch(), 40);
  EXPECT_EQ(kGrid.RowTop(1), 60);
  EXPECT_EQ(kGrid.CellRect(1, 3), QRect(130, 62, 10, 12));
  EXPECT_EQ(ScheduleGeometry(1089, 290).CellWidth(), 9) << "integer division";
}

TEST(ScheduleGrid, APointHitsACellOnlyInsideTheCellBandOfARow) {
  struct Row {
    QPoint point;
    ScheduleHit hit;
  } rows[] = {
      {{100, 62}, {1, 0}},                         // top left corner of Monday's first cell
      {{110, 68}, {1, 0}},                         // the shared edge belongs to the left cell
      {{111, 68}, {1, 1}},    {{105, 74}, {1, 0}}, // 14 below the row top is still in
      {{105, 75}, {-1, -1}},                       // one further is not
      {{105, 61}, {-1, -1}},                       // nor one above the band
      {{99, 68}, {-1, -1}},                        // left of the first cell, on the day name
      {{1060, 68}, {1, 95}},                       // the right edge of the last cell
      {{1061, 68}, {-1, -1}}, {{105, 22}, {0, 0}}, // Sunday
      {{105, 262}, {6, 0}},                        // Saturday
      {{420, 302}, {-1, -1}},                      // below the last row
  };
  for (const Row& row : rows)
    EXPECT_EQ(HitTest(kGrid, row.point), row.hit) << row.point.x() << "," << row.point.y();
  EXPECT_EQ(HitTest(ScheduleGeometry(100, 100), {100, 62}), ScheduleHit{}) << "too small a grid";
}

TEST(ScheduleGrid, ADragReachesTheCellUnderThePointerClampedToTheDay) {
  struct Row {
    int x;
    int cell;
  } rows[] = {{-40, 0},  {100, 0},   {101, 0},   {110, 0},  {111, 1},
              {420, 31}, {1059, 95}, {1060, 95}, {2000, 95}};
  for (const Row& row : rows)
    EXPECT_EQ(DragCell(kGrid, row.x), row.cell) << row.x;
}

TEST(ScheduleGrid, ADragGivesItsSpanTheOppositeOfTheCellWhereItBegan) {
  const TIME_SCHEDULE monday8to12 = WithSpan(1, 32, 48);
  struct Row {
    const char* what;
    TIME_SCHEDULE before;
    ScheduleHit press;
    int end;
    QString monday;
  } rows[] = {
      {"08:00 to 12:00 from an active cell clears both ends",
       monday8to12,
       {1, 32},
       48,
       Span(0, -1)},
      {"the same from 12:00 leftwards", monday8to12, {1, 48}, 32, Span(0, -1)},
      {"a part of the run", monday8to12, {1, 40}, 44, Span(32, 39) + QString()},
      {"a click on an inactive cell sets it", {}, {1, 7}, 7, Span(7, 7)},
      {"a click on an active cell clears it", WithSpan(1, 7, 7), {1, 7}, 7, Span(0, -1)},
      {"from an inactive cell over active ones sets all", monday8to12, {1, 20}, 60, Span(20, 60)},
  };
  rows[2].monday = Span(32, 39);
  rows[2].monday.replace(45, 4, "3333");
  for (Row& row : rows) {
    ScheduleDrag drag = BeginDrag(row.before, row.press);
    EXPECT_EQ(drag.clears, row.before.Cells[size_t(row.press.day)][size_t(row.press.cell)] == 3)
        << row.what;
    drag.end = row.end;
    TIME_SCHEDULE after = row.before;
    ApplyDrag(&after, drag);
    EXPECT_EQ(Cells(after, 1), row.monday) << row.what;
    for (int day : {0, 2, 3, 4, 5, 6})
      EXPECT_EQ(Cells(after, day), Span(0, -1)) << row.what << ": another day changed";
  }
  TIME_SCHEDULE untouched = monday8to12;
  ApplyDrag(&untouched, BeginDrag(untouched, {}));
  EXPECT_EQ(untouched, monday8to12) << "a press on no cell starts no drag";
}

TEST(ScheduleGrid, TheTooltipNamesTheRunAroundTheCell) {
  const TIME_SCHEDULE schedule = [] {
    TIME_SCHEDULE s = WithSpan(1, 32, 47);
    s.Cells[1][95] = kScheduleCellActive;
    return s;
  }();
  struct Row {
    int day, cell;
    const char* text;
  } rows[] = {
      {1, 40, "08:00-12:00(active)"}, {1, 32, "08:00-12:00(active)"},
      {1, 47, "08:00-12:00(active)"}, {1, 48, "12:00-23:45"},
      {1, 0, "00:00-08:00"},          {1, 95, "23:45-24:00(active)"},
      {3, 50, "00:00-24:00"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(RunText(schedule, row.day, row.cell, "active"), row.text)
        << row.day << "/" << row.cell;
}

TEST(ScheduleGrid, DayStringsAreNinetySixDigitsThatReadBackTheSame) {
  TIME_SCHEDULE schedule = WithSpan(6, 0, 95);
  EXPECT_EQ(Cells(schedule, 6), QString(96, u'3')) << "a Saturday all active";
  schedule.Cells[2][5] = 7; // a value no editor writes is stored as inactive
  schedule.Cells[2][6] = 12;
  EXPECT_EQ(Cells(schedule, 2), QString(96, u'0'));
  const QString stored = Span(32, 47);
  std::array<int, kScheduleCells> cells{};
  FillDayCells(stored, &cells);
  EXPECT_EQ(DayString(cells), stored);
}
