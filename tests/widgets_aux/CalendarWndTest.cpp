// The month calendar: date rules by table, selections and navigation by real mouse and key
// events on the fake clock, and its picture.

#include "support/TestPaths.h"
#include "widgets_aux/CalendarWnd.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets_aux/CalendarCaptionWnd.h"
#include "widgets_aux/CalendarDates.h"
#include "widgets_aux/CalendarToolBarWnd.h"
#include "widgets_aux/NumberedResources.h"

#include "foundation/LanTable.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The default time of 10:30:00 lets the tables below show that a change of date keeps the hour and
// minute.
QDateTime at(int y, int m, int d, int hh = 10, int mm = 30, int ss = 0) {
  return QDateTime(QDate(y, m, d), QTime(hh, mm, ss));
}

TEST(CalendarDates, DaysInMonth) {
  struct Case {
    int year, month, days;
  } cases[] = {{2000, 2, 29}, {2024, 2, 29}, {2100, 2, 28},  {1900, 2, 28},
               {2023, 2, 28}, {2023, 4, 30}, {2023, 12, 31}, {2023, 13, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(GetDaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(CalendarDates, FirstDayOfWeek) {
  struct Case {
    QChar c;
    int day;
  } cases[] = {{'0', 1}, {'5', 6}, {'6', 0}, {'7', 1}, {'x', 1}};
  for (const Case& c : cases)
    EXPECT_EQ(FirstDayOfWeekFromLocaleChar(c.c), c.day) << c.c.toLatin1();
  EXPECT_EQ(FirstDayOfWeekOfLocale(QLocale(QLocale::German, QLocale::Germany)), 1);
  EXPECT_EQ(FirstDayOfWeekOfLocale(QLocale(QLocale::English, QLocale::UnitedStates)), 0);
  EXPECT_EQ(DayColumn(1, 1), 1); // Monday first: Monday in column 1
  // Columns run from 1 to 7 and wrap: Sunday (0) in a week that starts on Monday (1) is (0 - 1 +
  // 7) % 7 + 1 = 7.
  EXPECT_EQ(DayColumn(0, 1), 7);
  EXPECT_EQ(DayColumn(0, 0), 1);
}

TEST(CalendarDates, NavigationTargets) {
  const QDate today(2026, 1, 5);
  const QDateTime lo = CalendarLowestDate(), hi = CalendarHighestDate();
  struct Case {
    QDateTime from;
    int button;
    // Button 0 goes back a year, 1 back a month, 2 to today, 3 on a month and 4 forward. A day the
    // target month lacks becomes its last day, so 31 January goes to 28 February. Seconds are
    // dropped (10:30:45 becomes 10:30:00), today takes the time of the starting date, and a target
    // past a bound becomes that bound.
    QDateTime to;
  } cases[] = {
      {at(2023, 1, 31, 10, 30, 45), 3, at(2023, 2, 28)},
      {at(2024, 2, 29), 0, at(2023, 2, 28)},
      {at(2023, 12, 15), 3, at(2024, 1, 15)},
      {at(2023, 1, 15), 1, at(2022, 12, 15)},
      {at(1990, 6, 1), 0, lo},
      {at(2090, 6, 1), 4, hi},
      {at(2023, 6, 1), 2, at(2026, 1, 5)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NavigationTarget(c.from, c.button, today, lo, hi), c.to) << c.button;
  // A button number outside 0 to 4 gives an invalid date, not the unchanged one.
  EXPECT_FALSE(NavigationTarget(at(2023, 1, 1), 5, today, lo, hi).isValid());
}

TEST(CalendarDates, RemapKeepsRowAndColumnAndShiftStart) {
  // March 2023 starts on a Wednesday, April 2023 on a Saturday
  EXPECT_EQ(RemapDays({1, 4, 31}, QDate(2023, 3, 1), QDate(2023, 4, 1)), (QList<int>{1, 28}));
  // April starts three weekdays later than March, so a day keeps its cell by moving three: April
  // 10 becomes March 13. In the other direction 4 becomes 1 and 31 becomes 28, while 1 would
  // become -2 and is dropped.
  EXPECT_EQ(RemapDays({10}, QDate(2023, 4, 1), QDate(2023, 3, 1)), (QList<int>{13}));
  EXPECT_EQ(ShiftSelectionStart({}, 9), 9);
  EXPECT_EQ(ShiftSelectionStart({3, 4, 5}, 9), 3);
  // The start is that of the last unbroken run, so 1 is passed over because 2 is missing. If that
  // run begins after the clicked day, as 10 does for 9, the clicked day itself is the start.
  EXPECT_EQ(ShiftSelectionStart({1, 3, 4}, 9), 3);
  EXPECT_EQ(ShiftSelectionStart({10}, 9), 9);
}

TEST(CalendarDates, Titles) {
  EXPECT_EQ(CalendarTitle(QDate(2024, 3, 1), 0, "Y", "M"), "2024Y3M");
  EXPECT_EQ(CalendarTitle(QDate(2024, 1, 1), 1, "Y", "M"), "January , 2024");
  // For a null date, year and month both count as -1: there is no month name to print, and the
  // short form pads the year to four characters, which gives -001.
  EXPECT_EQ(CalendarTitle(QDate(), 1, "", ""), ", -1");
  EXPECT_EQ(CalendarTitle(QDate(), 0, "", ""), "-001-1");
}

// The arrow glyphs of the painted skin, or ten 10 x 9 cells on magenta like them.
void RegisterGlyphs() {
  const QImage skin(VZ_SKIN_DIR + "/res/bitmap/178.bmp");
  if (!skin.isNull())
    return RegisterImageResource(ResourceKind::Bitmap, 178, skin);
  QImage strip(100, 9, QImage::Format_RGB32);
  strip.fill(QColor(255, 0, 255));
  // Cells 2 and 7 stay plain background. Each other cell gets a bar one pixel wide and five high,
  // at x = 34 for cell 3, grey in the first five cells and white in the last five.
  for (int i = 0; i < 10; ++i)
    if (i % 5 != 2)
      for (int y = 2; y < 7; ++y)
        strip.setPixel(i * 10 + 4, y, i < 5 ? qRgb(200, 200, 200) : qRgb(255, 255, 255));
  RegisterImageResource(ResourceKind::Bitmap, 178, strip);
}

class Calendar : public ::testing::Test {
protected:
  // The glyphs must be registered before Create(), which fails without them. The locale is set
  // before the calendar exists as well, because the header and the columns depend on its first
  // weekday.
  void SetUp() override {
    ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
    RegisterGlyphs();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); // Monday first
    parent.resize(400, 400);
    calendar = new CCalendarWnd;
    ASSERT_TRUE(calendar->Create(WS_CHILD | WS_VISIBLE, 10, 10, &parent));
    parent.show();
    calendar->SetDate(at(2023, 3, 15));
    // Empties the recorded messages, so each test sees only the notifications it causes itself.
    parent.Take();
  }
  // The default locale belongs to the whole process and would otherwise leak into the tests that
  // run later.
  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  QPoint centre(int day) { return calendar->DayRect(day).center(); }
  void click(int day, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(calendar, Qt::LeftButton, mods, centre(day));
  }
  QList<int> range(int from, int to) {
    QList<int> out;
    for (int d = from; d <= to; ++d)
      out << d;
    return out;
  }

  TempHome home;
  // Today is 20 March 2023 in these tests. Timers move only when a test advances this clock, so no
  // test waits in real time.
  FakeClock clock{QDateTime(QDate(2023, 3, 20), QTime(9, 0))};
  RecordingParent parent;
  CCalendarWnd* calendar = nullptr;
};

TEST_F(Calendar, BoundsAndRangeRefusal) {
  EXPECT_EQ(calendar->LowerBound(), CalendarLowestDate());
  EXPECT_EQ(calendar->UpperBound(), CalendarHighestDate());
  // A range wider than the fixed limits on both sides leaves the bounds at those limits.
  calendar->SetRange(at(1980, 1, 1), at(2100, 1, 1));
  EXPECT_EQ(calendar->LowerBound(), CalendarLowestDate());
  EXPECT_EQ(calendar->UpperBound(), CalendarHighestDate());
  // The zero date stands for no bound on that side, so only the lower bound moves. The refused
  // SetDate() below then keeps the old date and sends no message.
  calendar->SetRange(at(2023, 3, 10, 0, 0), CalendarZeroDate());
  EXPECT_EQ(calendar->UpperBound(), CalendarHighestDate());
  EXPECT_FALSE(calendar->SetDate(at(2023, 3, 1)));
  EXPECT_EQ(calendar->GetDate(), at(2023, 3, 15));
  EXPECT_TRUE(parent.Take().empty());
  // out-of-range days cannot be clicked
  EXPECT_EQ(calendar->DayFromPoint(centre(5)), 0);
  click(5);
  EXPECT_EQ(calendar->GetDate(), at(2023, 3, 15));
  // DayFromPoint() gives 0 for a point without a usable day, as for day 5 above. Day 12 lies after
  // the lower bound of the 10th and is found.
  EXPECT_EQ(calendar->DayFromPoint(centre(12)), 12);
}

TEST_F(Calendar, DatePickerClickNotifiesAndIgnoresModifiers) {
  click(20, Qt::ShiftModifier);
  EXPECT_EQ(calendar->GetDate(), at(2023, 3, 20, 10, 30, 0));
  EXPECT_EQ(parent.Take(), (std::vector<Message>{{WM_CALENDAR_DATE_CHANGED, 0, 0}}));
  EXPECT_TRUE(calendar->IsDaySelected(20));
  EXPECT_FALSE(calendar->IsDaySelected(15));
  // Day 20 is already the date, so the second click sends nothing. SelectedDays() lists only the
  // multiple selection and stays empty in this mode, although IsDaySelected() is true for the day.
  click(20, Qt::ControlModifier);
  EXPECT_TRUE(parent.Take().empty());
  EXPECT_TRUE(calendar->SelectedDays().isEmpty());
}

TEST_F(Calendar, MultiSelectClicks) {
  calendar->SetMultiSelect(TRUE);
  struct Step {
    int day;
    Qt::KeyboardModifiers mods;
    // Each step builds on the selection left by the one before. Shift with 9 fills from the start
    // of the run 3, 4, 5; Ctrl with 7 takes that day out again; a plain click replaces everything.
    // Shift with 2 selects just 2, since the only run starts later, at 12.
    QList<int> selected;
  } steps[] = {
      {4, Qt::NoModifier, {4}},
      {5, Qt::ControlModifier, {4, 5}},
      {3, Qt::ControlModifier, {3, 4, 5}},
      {9, Qt::ShiftModifier, range(3, 9)},
      {7, Qt::ControlModifier, {3, 4, 5, 6, 8, 9}},
      {12, Qt::NoModifier, {12}},
      {2, Qt::ShiftModifier, {2}},
  };
  for (const Step& s : steps) {
    click(s.day, s.mods);
    EXPECT_EQ(calendar->SelectedDays(), s.selected) << s.day;
  }
}

TEST_F(Calendar, ShiftDragSelectsFromAnchor) {
  calendar->SetMultiSelect(TRUE);
  QTest::mousePress(calendar, Qt::LeftButton, Qt::ShiftModifier, centre(10));
  for (int day : {5, 8}) {
    // The event is built by hand to carry the held left button and Shift. The drag goes to 5 and
    // then back to 8, and the result of 8 to 10 shows that each move selects afresh from the
    // anchor at 10 instead of adding days.
    QMouseEvent move(QEvent::MouseMove, centre(day), calendar->mapToGlobal(centre(day)),
                     Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(calendar, &move);
  }
  QTest::mouseRelease(calendar, Qt::LeftButton, Qt::ShiftModifier, centre(8));
  EXPECT_EQ(calendar->SelectedDays(), range(8, 10));
}

TEST_F(Calendar, WeekdayHeaderTogglesInMultiSelectOnly) {
  CCalendarCaptionWnd* caption = calendar->Caption();
  EXPECT_EQ(caption->HeaderText(0), GetLanText(10274)); // Monday first
  const QPoint monday = caption->CellRect(0).center();
  QTest::mouseClick(caption, Qt::LeftButton, {}, monday);
  EXPECT_TRUE(calendar->SelectedDays().isEmpty());
  calendar->SetMultiSelect(TRUE);
  QTest::mouseClick(caption, Qt::LeftButton, {}, monday);
  EXPECT_EQ(calendar->SelectedDays(), (QList<int>{6, 13, 20, 27}));
  QTest::mouseClick(caption, Qt::LeftButton, Qt::ControlModifier, caption->CellRect(1).center());
  EXPECT_EQ(calendar->SelectedDays(), (QList<int>{6, 7, 13, 14, 20, 21, 27, 28}));
  // Without Ctrl a header click replaces the selection, so Mondays remain and Tuesdays go, even
  // though the Mondays were already selected.
  QTest::mouseClick(caption, Qt::LeftButton, {}, monday);
  EXPECT_EQ(calendar->SelectedDays(), (QList<int>{6, 13, 20, 27}));
}

TEST_F(Calendar, NavigationClearsMarksAndBeepsWhenNothingMoves) {
  // MarkDay() counts from 0 and IsDayMarked() from 1, so index 3 marks day 4. Index 31 would be
  // day 32, which no month has, and marks nothing.
  calendar->MarkDay(3, TRUE);
  calendar->MarkDay(31, TRUE);
  EXPECT_TRUE(calendar->IsDayMarked(4));
  EXPECT_FALSE(calendar->IsDayMarked(32));
  CCalendarToolBarWnd* bar = calendar->ToolBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->ButtonRect(3).center());
  EXPECT_EQ(calendar->GetDate(), at(2023, 4, 15));
  EXPECT_FALSE(calendar->IsDayMarked(4));
  EXPECT_EQ(parent.Take().size(), 1u);
  // today, then today again: the second is the beep
  EXPECT_TRUE(calendar->Navigate(2));
  // Marked again because the move just before has cleared the marks. They are cleared even when
  // Navigate() returns false and the date stays.
  calendar->MarkDay(0, TRUE);
  EXPECT_FALSE(calendar->Navigate(2));
  EXPECT_FALSE(calendar->IsDayMarked(1));
}

TEST_F(Calendar, HeldArrowRepeatsFasterAfterTenTicks) {
  CCalendarToolBarWnd* bar = calendar->ToolBar();
  const QPoint next = bar->ButtonRect(3).center();
  QTest::mousePress(bar, Qt::LeftButton, {}, next);
  // The press itself moves nothing: eleven ticks of 300 ms give exactly eleven months, March 2023
  // to February 2024. After that each tick takes 100 ms, so 300 ms more give three months.
  clock.Advance(300 * 11);
  EXPECT_EQ(calendar->GetDate().date(), QDate(2024, 2, 15)); // 11 months on
  EXPECT_FALSE(bar->AutoRepeating());
  clock.Advance(100 * 3);
  EXPECT_EQ(calendar->GetDate().date(), QDate(2024, 5, 15));
  // The release counts as a click and adds one last month. It also stops the repeat, so the
  // further second on the clock changes nothing.
  QTest::mouseRelease(bar, Qt::LeftButton, {}, next);
  EXPECT_EQ(calendar->GetDate().date(), QDate(2024, 6, 15));
  clock.Advance(1000);
  EXPECT_EQ(calendar->GetDate().date(), QDate(2024, 6, 15));
}

TEST_F(Calendar, BoldDaysAndSelectionSurviveMonthChange) {
  // In these calls the result is the state of the day afterwards: false after switching 4 off,
  // true however often it is switched on, and false for 32, which is not a day.
  EXPECT_FALSE(calendar->SetDayBold(4, FALSE));
  EXPECT_TRUE(calendar->SetDayBold(4, TRUE));
  EXPECT_TRUE(calendar->SetDayBold(4, TRUE));
  EXPECT_FALSE(calendar->SetDayBold(32, TRUE));
  calendar->SetMultiSelect(TRUE);
  calendar->SelectDay(10);
  calendar->SelectDay(2);
  calendar->SelectDay(10);
  EXPECT_EQ(calendar->SelectedDays(), (QList<int>{2, 10}));
  // The selection follows its cells, so 10 becomes 7 and 2 falls before the 1st and is lost. Bold
  // days belong to the day number and stay at 4.
  calendar->SetDate(at(2023, 4, 15)); // Wednesday 1st to Saturday 1st
  EXPECT_EQ(calendar->SelectedDays(), (QList<int>{7}));
  EXPECT_EQ(calendar->BoldDays(), (QList<int>{4}));
}

TEST_F(Calendar, FocusLossAndEscapeResetTheMouseState) {
  // A press without a release keeps the day in PressedDay(), which is the state that must not
  // outlive the loss of focus.
  QTest::mousePress(calendar, Qt::LeftButton, {}, centre(8));
  EXPECT_EQ(calendar->PressedDay(), 8);
  QTest::keyClick(calendar, Qt::Key_Escape);
  QFocusEvent out(QEvent::FocusOut);
  QCoreApplication::sendEvent(calendar, &out);
  EXPECT_EQ(calendar->PressedDay(), 0);
  EXPECT_EQ(calendar->HotDay(), 0);
}

TEST_F(Calendar, PictureOfMultiSelectMonth) {
  calendar->SetMultiSelect(TRUE);
  // Days 1, 2, 30 and 31 fall outside this range, so the picture also shows disabled days. They
  // keep their cells, and the loop below checks their places too.
  calendar->SetRange(at(2023, 3, 3, 0, 0), at(2023, 3, 29, 0, 0));
  for (int d : {13, 14, 15, 20, 21, 22})
    calendar->SelectDay(d);
  calendar->SetDayBold(8, TRUE);
  calendar->MarkDay(9, TRUE);
  HoverAt(calendar, centre(24));
  const QImage shot = calendar->grab().toImage();
  SaveShot(shot, "calendar_multiselect");
  EXPECT_EQ(calendar->HotDay(), 24);
  EXPECT_GE(calendar->width(), 7 * 20);
  // every day cell lies inside the window, under the caption and above the bar
  for (int d = 1; d <= 31; ++d) {
    EXPECT_TRUE(calendar->rect().contains(calendar->DayRect(d))) << d;
    EXPECT_GT(calendar->DayRect(d).top(), calendar->Caption()->geometry().bottom());
    EXPECT_LT(calendar->DayRect(d).bottom(), calendar->ToolBar()->geometry().top());
  }
}

TEST(CalendarCreate, FailsWithoutGlyphsAndFloatsAsPopup) {
  RegisterGlyphs();
  CCalendarWnd popup;
  ASSERT_TRUE(popup.Create(WS_POPUP, 50, 60, nullptr));
  EXPECT_TRUE(popup.isWindow());
  EXPECT_TRUE(popup.IsPopup());
  // This replaces the bitmap under the same number with one too small to hold the glyphs, so the
  // next Create() has to fail. The fixture registers proper glyphs again in its SetUp().
  RegisterImageResource(ResourceKind::Bitmap, 178, QImage(1, 1, QImage::Format_RGB32));
  CCalendarWnd broken;
  EXPECT_FALSE(broken.Create(WS_CHILD, 0, 0, nullptr));
}

} // namespace
