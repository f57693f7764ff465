/*
 * Holds the calendar's date arithmetic as functions without shared state. Weekdays count from 0
 * for Sunday, grid columns and days of the month from 1. Navigation finds a valid date in the
 * target month, and the selection functions work on plain day numbers, whose month the caller must
 * know.
 */
#include "widgets_aux/CalendarDates.h"

#include <algorithm>

QDateTime CalendarLowestDate() { return QDateTime(QDate(1990, 1, 1), QTime(0, 0)); }
QDateTime CalendarHighestDate() { return QDateTime(QDate(2090, 12, 31), QTime(23, 59, 59)); }
QDateTime CalendarZeroDate() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

int GetDaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12)
    return 0;
  // A century is a leap year only when divisible by 400: 2000 is, 1900 is not.
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : kDays[month - 1];
}

int FirstDayOfWeekFromLocaleChar(QChar c) {
  const int day = (c.unicode() - u'0' + 1) % 7;
  // The remainder also brings letters into range, 'A' giving 4, so the digit test is needed too.
  return day >= 0 && day <= 6 && c.isDigit() ? day : 1;
}

int FirstDayOfWeekOfLocale(const QLocale& locale) {
  // Qt counts Monday 1 .. Sunday 7, the locale character Monday '0' .. Sunday '6'.
  return FirstDayOfWeekFromLocaleChar(QChar(u'0' + int(locale.firstDayOfWeek()) - 1));
}

int DayColumn(int weekday, int firstDay) {
  // With Monday first, Monday gives 1, while Sunday gives 0 and wraps to column 7.
  const int c = weekday + 1 - firstDay;
  return c < 1 ? c + 7 : c;
}

// Qt numbers Sunday 7, which the remainder turns into 0.
int WeekdayOf(const QDate& date) { return date.dayOfWeek() % 7; }

QDateTime NavigationTarget(const QDateTime& current, int button, const QDate& today,
                           const QDateTime& lower, const QDateTime& upper) {
  int y = current.date().year(), m = current.date().month(), d = current.date().day();
  int direction = 0;
  switch (button) {
  case 0: --y, direction = -1; break;
  case 1:
    m == 1 ? (m = 12, --y) : --m;
    direction = -1;
    break;
  case 2: y = today.year(), m = today.month(), d = today.day(); break;
  case 3:
    m == 12 ? (m = 1, ++y) : ++m;
    direction = 1;
    break;
  case 4: ++y, direction = 1; break;
  default: return {};
  }
  // The day is cut to the length of the new month, so 31 March goes back to 28 or 29 February.
  // Without this the date would be invalid.
  d = std::min(d, GetDaysInMonth(y, m));
  const QTime t = current.time();
  QDateTime target(QDate(y, m, d), QTime(t.hour(), t.minute(), 0));
  // Only the bound ahead of the move applies, and its time is taken with it. Today has direction 0
  // and is not clamped.
  if (direction > 0 && target > upper)
    target = upper;
  if (direction < 0 && target < lower)
    target = lower;
  return target;
}

QList<int> RemapDays(const QList<int>& days, const QDate& oldMonth, const QDate& newMonth) {
  const int a = WeekdayOf(QDate(oldMonth.year(), oldMonth.month(), 1)) + 1;
  const int c = WeekdayOf(QDate(newMonth.year(), newMonth.month(), 1)) + 1;
  const int count = GetDaysInMonth(newMonth.year(), newMonth.month());
  QList<int> out;
  for (int d : days) {
    // Days move by the difference between the weekdays of the two firsts: from a month starting on
    // Wednesday to one starting on Friday, day 10 becomes 8, the same weekday. Days that fall
    // outside the new month are dropped.
    const int moved = d + a - c;
    if (moved >= 1 && moved <= count)
      out << moved;
  }
  return out;
}

int ShiftSelectionStart(const QList<int>& selected, int clicked) {
  for (int d = clicked - 1; d >= 1; --d) {
    if (!selected.contains(d))
      continue;
    // With 3, 4, 5 selected and 8 clicked, the search meets 5 and walks back to 3.
    while (d > 1 && selected.contains(d - 1))
      --d;
    return d;
  }
  return clicked;
}

QString CalendarTitle(const QDate& date, int languageIndex, const QString& yearSuffix,
                      const QString& monthSuffix) {
  static const char* const kMonths[12] = {"January ",  "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
  // An invalid date gives -1 for both, which also keeps the month table from being indexed.
  const int year = date.isValid() ? date.year() : -1;
  const int month = date.isValid() ? date.month() : -1;
  if (languageIndex == 0)
    return QStringLiteral("%1%2%3%4")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(yearSuffix)
        .arg(month)
        .arg(monthSuffix);
  const QString name = month >= 1 ? QString::fromLatin1(kMonths[month - 1]) : QString();
  return QStringLiteral("%1, %2").arg(name).arg(year);
}
