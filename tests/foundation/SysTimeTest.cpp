/*
 * Checks a calendar time with a resolution of one second against fixed dates: parsing, day counts,
 * moving, comparing and formatting. Most values come from a helper that reports a refused date
 * itself. Setters answer with true or false, and a refusal must leave the old value in place, so
 * some tests keep a copy to compare with. Where the current time matters, a fake clock supplies
 * it.
 */
#include "foundation/SysTime.h"

#include "support/FakeClock.h"

#include <gtest/gtest.h>

namespace {
TSysTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  TSysTime t(TSysTime::Empty);
  EXPECT_TRUE(t.Set(y, mo, d, h, mi, s)) << y << "-" << mo << "-" << d;
  return t;
}
} // namespace

TEST(TSysTime, ParseTextAcceptsOnlyTheSixFieldForm) {
  // The refused texts each break one rule: length, separators, their number, or the range of a
  // field. The eleven-digit year would not fit a 32-bit int.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"2024-02-29 12:00:00", true},
      {"2026-1-5 3:4:5", true}, // 14 characters, no leading zeros
      {"9999-12-31 23:59:59", true},
      {"2023-02-29 12:00:00", false},
      {"1900-06-01 00:00:00", false}, // year below 1901
      {"2026-1-5 3:4:", false},       // 13 characters
      {"2026-12-13 1:2:", false},     // ends without a digit
      {"2026-1-5 3:4 ", false},
      {"2026/12/13 10:00:00", false},
      {"2026-12-13 10:00:00:00", false}, // a sixth separator
      {"2026-12-13T10:00:00", false},
      {"2026-12-13 24:00:00", false},
      {"2026-13-01 10:00:00", false},
      {"2026-12-13 10:60:00", false},
      {"99999999999-1-1 1:1:1", false},
      {"2026-12-13  10:00:00", false},
      {"", false},
  };
  for (const Case& c : cases) {
    TSysTime::Fields f;
    EXPECT_EQ(TSysTime::ParseText(c.text, &f), c.ok) << c.text;
  }
  TSysTime::Fields f;
  ASSERT_TRUE(TSysTime::ParseText("2026-1-5 3:4:5", &f));
  // Packs three fields into one number so that one comparison checks them all: 2026 * 10000 + 1 *
  // 100 + 5 = 20260105.
  EXPECT_EQ(f.year * 10000 + f.month * 100 + f.day, 20260105);
  EXPECT_EQ(f.hour * 3600 + f.minute * 60 + f.second, 3 * 3600 + 4 * 60 + 5);
}

TEST(TSysTime, DayCountWeekdayAndPackedForms) {
  TSysTime t(TSysTime::Empty);
  // The third field of a SYSTEMTIME is the weekday and the fourth the day, so this is January 1st
  // with a false weekday of 3.
  t.SetFromSystemTime(SYSTEMTIME{1900, 1, 3, 1, 0, 0, 0, 0}); // its weekday field is ignored
  EXPECT_DOUBLE_EQ(t.DayCount(), 2.0);
  EXPECT_EQ(t.Weekday(), 1) << "1900-01-01 was a Monday";

  const TSysTime noon = at(2026, 12, 13, 12);
  // The whole part counts days, with 1899-12-30 as day 0, and the fraction is the part of the day
  // gone by: noon is .5.
  EXPECT_DOUBLE_EQ(noon.DayCount(), 46369.5);
  EXPECT_EQ(noon.Weekday(), 7);
  // The date is packed as year * 512 + month * 32 + day: 1037312 + 384 + 13 = 1037709. The packed
  // time below is the second of the day.
  EXPECT_EQ(noon.PackedDate(), 1037709);
  EXPECT_EQ(at(2026, 12, 13, 23, 59, 59).PackedTime(), 86399);
  EXPECT_EQ(at(2024, 3, 1).Weekday(), 5);
  EXPECT_DOUBLE_EQ(TSysTime::DayCountOfText("2026-12-13 12:00:00"), 46369.5);
  // A text without a time is not in the accepted form, and a text that cannot be read counts as 0.
  EXPECT_DOUBLE_EQ(TSysTime::DayCountOfText("2026-12-13"), 0.0);
}

TEST(TSysTime, FromDayCountInvertsTheDayCount) {
  const TSysTime back(46369.5);
  EXPECT_EQ(back.ToText(), "2026-12-13 12:00:00");
  EXPECT_EQ(back.Weekday(), 7);
  // One second is only about 0.0000116 of a day, so times next to midnight show whether the way
  // back rounds to the right second.
  for (const TSysTime& t : {at(1905, 3, 15, 0, 0, 1), at(2000, 2, 29, 23, 59, 59),
                            at(2024, 12, 31, 0, 0, 0), at(9999, 12, 31, 23, 59, 59)})
    EXPECT_EQ(TSysTime(t.DayCount()), t) << t.ToText().toStdString();

  TSysTime t = at(2026, 12, 13, 12);
  const TSysTime before = t;
  // 1900.98 lies just below the lowest accepted count and 2958466 is the day after 9999-12-31. NaN
  // needs its own case because every ordering comparison with it is false.
  for (double x : {1900.98, -5.0, 2958466.0, 1e300, std::nan("")})
    EXPECT_FALSE(t.FromDayCount(x)) << x;
  EXPECT_EQ(t, before) << "refusals change nothing";
  // Day 1900 is 1905-03-14, and 0.99 * 86400 = 85536 seconds make 23:45:36.
  EXPECT_TRUE(t.FromDayCount(1900.99));
  EXPECT_EQ(t.ToText(), "1905-03-14 23:45:36");
  EXPECT_TRUE(t.FromDayCount(46369.0 + 86399.9 / 86400)) << "rounds up into the next day";
  EXPECT_EQ(t.ToText(), "2026-12-14 00:00:00");
}

TEST(TSysTime, MovingByDaysAndDifferences) {
  const TSysTime t = at(2026, 12, 31, 18);
  // 1.25 days are one day and six hours, which carries 18:00 over midnight and over the end of the
  // year.
  EXPECT_EQ(TSysTime(t, 1.25).ToText(), "2027-01-02 00:00:00");
  EXPECT_EQ(TSysTime(t, -365).ToText(), "2025-12-31 18:00:00");
  TSysTime u = t;
  EXPECT_TRUE(u.SubtractDays(0.5));
  EXPECT_EQ(u.ToText(), "2026-12-31 06:00:00");
  EXPECT_EQ(t.DiffSeconds(u), 43200);
  EXPECT_EQ(u.DiffSeconds(t), -43200);
  EXPECT_FLOAT_EQ(u.DiffDays(t), -0.5f);
  EXPECT_EQ(at(2026, 1, 1, 0, 0, 1).DiffSeconds(at(2026, 1, 1)), 1);
  EXPECT_EQ(at(2026, 1, 1).DiffSeconds(at(2026, 1, 1, 0, 0, 1)), -1);
  EXPECT_EQ(TSysTime::StartOfDay(t).ToText(), "2026-12-31 00:00:00");
  EXPECT_EQ(TSysTime::EndOfDay(t).ToText(), "2026-12-31 23:59:59");
}

TEST(TSysTime, ComparisonAndRange) {
  // One second apart across midnight: b has the smaller time of day, so a comparison must look at
  // the date first.
  const TSysTime a = at(2026, 12, 13, 23, 59, 59), b = at(2026, 12, 14);
  EXPECT_TRUE(a < b && a <= b && b > a && b >= a && a != b);
  EXPECT_FALSE(b < a);
  TSysTime same(TSysTime::Empty);
  // The weekday is given as 0 though this day is a 7; equality must not depend on it.
  same.SetFromSystemTime(SYSTEMTIME{2026, 12, 0, 13, 23, 59, 59, 0});
  EXPECT_EQ(same, a);
  // Both ends belong to the range.
  EXPECT_TRUE(a.IsBetween(a, b) && b.IsBetween(a, b));
  EXPECT_FALSE(at(2026, 12, 14, 0, 0, 1).IsBetween(a, b));
}

TEST(TSysTime, SettersRefuseWithoutChange) {
  TSysTime t = at(2026, 12, 13);
  const TSysTime before = t;
  EXPECT_FALSE(t.Set(2026, 2, 29, 0, 0, 0));
  EXPECT_FALSE(t.Set(1900, 1, 1, 0, 0, 0));
  EXPECT_FALSE(t.SetFromText("2026/12/13 00:00:00"));
  EXPECT_EQ(t, before);
  EXPECT_TRUE(t.SetFromText("2026-12-14 01:02:03"));
  EXPECT_EQ(t.ToText(), "2026-12-14 01:02:03");
}

TEST(TSysTime, TextsIntoCallerBuffers) {
  const TSysTime t = at(2026, 1, 5, 3, 4, 5);
  // Each buffer holds exactly its text and the closing zero: 19, 10 and 8 characters plus one.
  char text[20], date[11], time[9];
  EXPECT_TRUE(t.ToText(text, sizeof text));
  EXPECT_TRUE(t.DateText(date, sizeof date));
  EXPECT_TRUE(t.TimeText(time, sizeof time));
  EXPECT_STREQ(text, "2026-01-05 03:04:05");
  EXPECT_STREQ(date, "2026-01-05");
  EXPECT_STREQ(time, "03:04:05");
  TSysTime odd(TSysTime::Empty);
  // This setter takes a year that Set would refuse. Five digits make the date 11 characters long,
  // so the buffer of 11 keeps ten and the closing zero.
  odd.SetFromSystemTime(SYSTEMTIME{65535, 1, 0, 1, 0, 0, 0, 0});
  EXPECT_FALSE(odd.DateText(date, sizeof date)) << "cut, never past the buffer";
  EXPECT_STREQ(date, "65535-01-0");
}

TEST(TSysTime, NowAndTodayFollowTheClock) {
  FakeClock clock(QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59)));
  const TSysTime now;
  EXPECT_EQ(now.ToText(), "2026-12-13 23:59:59");
  EXPECT_TRUE(now.IsToday());
  // 1000 ms move the clock to the next day, while the value taken before stays on the old one.
  clock.Advance(1000);
  EXPECT_FALSE(now.IsToday());
  EXPECT_TRUE(TSysTime().IsToday());
}

TEST(TSysTime, CalendarRules) {
  // 2000 is divisible by 400 and so a leap year; 1900 is divisible by 100 only and is not.
  EXPECT_TRUE(TSysTime::IsLeapYear(2000));
  EXPECT_FALSE(TSysTime::IsLeapYear(1900));
  EXPECT_TRUE(TSysTime::IsLeapYear(2024));
  EXPECT_EQ(TSysTime::DaysInMonth(2, 2024), 29);
  EXPECT_EQ(TSysTime::DaysInMonth(2, 2023), 28);
  // A month that does not exist has 0 days, so no day can be valid in it.
  EXPECT_EQ(TSysTime::DaysInMonth(13, 2023), 0);
  EXPECT_EQ(TSysTime::WeekdayOf(2026, 12, 13), 7);
}
