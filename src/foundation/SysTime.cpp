/*
 * Holds a local date and time to the second and converts it to and from text and a real-number day
 * count. The setters end in Assign, where the weekday is worked out from the date. Moving by days
 * and taking differences go through the day count: DayCountOf adds up whole years and months, and
 * FromDayCount walks the same steps back. Text is read by ParseText, which passes on only what
 * IsValid accepts.
 */
#include "foundation/SysTime.h"

#include "platform/Clock.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kMinDayCount = 1900.99;
constexpr double kEndOfYear9999 = 2958466.0; // 10000-01-01 00:00

int daysInYear(int year) { return TSysTime::IsLeapYear(year) ? 366 : 365; }

// snprintf into the caller's buffer; false when the whole text did not fit.
template <class... A> bool formatInto(char* buffer, size_t size, const char* format, A... args) {
  if (!buffer || size == 0)
    return false;
  // snprintf returns the length of the whole text without its terminator, so n equal to size
  // already means a cut: 19 characters need 20 bytes.
  const int n = std::snprintf(buffer, size, format, args...);
  return n >= 0 && size_t(n) < size;
}

} // namespace

TSysTime::TSysTime() { SetNow(); }

// A refused count leaves the fields at 0, as with Empty.
TSysTime::TSysTime(double dayCount) { FromDayCount(dayCount); }

// When the move is refused, the result stays equal to base.
TSysTime::TSysTime(const TSysTime& base, double days) : TSysTime(base) { AddDays(days); }

TSysTime TSysTime::StartOfDay(const TSysTime& value) {
  TSysTime t(value);
  t.hour_ = t.minute_ = t.second_ = 0;
  return t;
}

// The last whole second of the day, which fits the inclusive end of IsBetween.
TSysTime TSysTime::EndOfDay(const TSysTime& value) {
  TSysTime t(value);
  t.hour_ = 23;
  t.minute_ = t.second_ = 59;
  return t;
}

// Checks nothing; callers validate first where they need to. It is the one place that sets the
// weekday, so a date changed elsewhere would leave it stale.
void TSysTime::Assign(const Fields& f) {
  year_ = f.year;
  month_ = f.month;
  day_ = f.day;
  hour_ = f.hour;
  minute_ = f.minute;
  second_ = f.second;
  weekday_ = WeekdayOf(f.year, f.month, f.day);
}

bool TSysTime::SetNow() {
  const QDateTime now = Clock::instance().now();
  if (!now.isValid())
    return false;
  const QDate d = now.date();
  const QTime t = now.time();
  Assign({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()});
  return true;
}

// The weekday is computed again because wDayOfWeek counts Sunday as 0, while here it is 7.
bool TSysTime::SetFromSystemTime(const SYSTEMTIME& st) {
  Assign({st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond});
  return true;
}

bool TSysTime::Set(int year, int month, int day, int hour, int minute, int second) {
  const Fields f{year, month, day, hour, minute, second};
  if (!IsValid(f))
    return false;
  Assign(f);
  return true;
}

bool TSysTime::SetFromText(const QByteArray& text) {
  Fields f;
  if (!ParseText(text, &f))
    return false;
  Assign(f);
  return true;
}

// The range test is negated so that NaN, which fails every comparison, is refused too.
bool TSysTime::FromDayCount(double x) {
  // Past the year 9999 the walk would leave the calendar the texts can hold.
  if (!(x >= kMinDayCount && x < kEndOfYear9999))
    return false;
  long n = long(x);
  // Rounds to the nearest second, since most times of day have no exact binary fraction and
  // cutting could lose a second.
  long s = long((x - double(n)) * 86400.0 + 0.5);
  if (s >= 86400) { // a fraction that rounds up to midnight belongs to the next day
    ++n;
    s -= 86400;
  }
  Fields f;
  // g counts days from 1 at 1900-01-01. The loops use > so that the last day stays in its year or
  // month: 36525 gives g = 36524, which ends as 365 in 1999, December 31; 36526 ends as 1 in 2000.
  long g = n - 1;
  f.year = 1900;
  while (g > daysInYear(f.year))
    g -= daysInYear(f.year++);
  f.month = 1;
  while (g > DaysInMonth(f.month, f.year))
    g -= DaysInMonth(f.month++, f.year);
  f.day = int(g);
  f.hour = int(s / 3600);
  f.minute = int(s % 3600 / 60);
  f.second = int(s % 60);
  Assign(f);
  return true;
}

// The fraction moves the time of day: 0.5 is twelve hours.
bool TSysTime::AddDays(double days) { return FromDayCount(DayCount() + days); }

bool TSysTime::SubtractDays(double days) { return FromDayCount(DayCount() - days); }

double TSysTime::DayCount() const { return DayCountOf(Get()); }

QString TSysTime::ToText() const {
  return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", year_, month_, day_, hour_, minute_,
                           second_);
}

QString TSysTime::DateText() const {
  return QString::asprintf("%04d-%02d-%02d", year_, month_, day_);
}

QString TSysTime::TimeText() const {
  return QString::asprintf("%02d:%02d:%02d", hour_, minute_, second_);
}

bool TSysTime::ToText(char* buffer, size_t size) const {
  return formatInto(buffer, size, "%04d-%02d-%02d %02d:%02d:%02d", year_, month_, day_, hour_,
                    minute_, second_);
}

bool TSysTime::DateText(char* buffer, size_t size) const {
  return formatInto(buffer, size, "%04d-%02d-%02d", year_, month_, day_);
}

bool TSysTime::TimeText(char* buffer, size_t size) const {
  return formatInto(buffer, size, "%02d:%02d:%02d", hour_, minute_, second_);
}

// Neighbouring seconds may differ by slightly less than 1 after the subtraction, so the result is
// rounded by magnitude and the sign put back.
int TSysTime::DiffSeconds(const TSysTime& other) const {
  const double seconds = (DayCount() - other.DayCount()) * 86400.0;
  return seconds >= 0 ? int(seconds + 0.5) : -int(-seconds + 0.5);
}

float TSysTime::DiffDays(const TSysTime& other) const {
  return float(DayCount() - other.DayCount());
}

bool TSysTime::IsToday() const {
  const QDate today = Clock::instance().now().date();
  return year_ == today.year() && month_ == today.month() && day_ == today.day();
}

// Both ends belong to the range; a start after the end matches nothing.
bool TSysTime::IsBetween(const TSysTime& start, const TSysTime& end) const {
  return !(*this < start) && !(end < *this);
}

bool operator==(const TSysTime& a, const TSysTime& b) {
  return a.year_ == b.year_ && a.month_ == b.month_ && a.day_ == b.day_ && a.hour_ == b.hour_ &&
         a.minute_ == b.minute_ && a.second_ == b.second_;
}

// Packed dates sort like calendar dates because month and day take at most 12 * 32 + 31 = 415,
// below the 512 of one year.
bool operator<(const TSysTime& a, const TSysTime& b) {
  if (a.PackedDate() != b.PackedDate())
    return a.PackedDate() < b.PackedDate();
  return a.PackedTime() < b.PackedTime();
}

bool TSysTime::IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int TSysTime::DaysInMonth(int month, int year) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12)
    return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Starts at 2.0 for 1900-01-01. For 1901-01-01 12:00 it adds 365 and 0.5, giving 367.5.
double TSysTime::DayCountOf(const Fields& f) {
  double count = 2.0;
  for (int y = 1900; y < f.year; ++y)
    count += daysInYear(y);
  for (int m = 1; m < f.month; ++m)
    count += DaysInMonth(m, f.year);
  count += f.day - 1;
  return count + f.hour / 24.0 + f.minute / 1440.0 + f.second / 86400.0;
}

int TSysTime::WeekdayOf(int year, int month, int day) {
  const long whole = long(DayCountOf({year, month, day, 0, 0, 0}));
  // 1900-01-01 has count 2, and (2 + 5) % 7 + 1 is 1, a Monday. The second % 7 keeps a negative
  // count in range.
  return int(((whole + 5) % 7 + 7) % 7) + 1;
}

bool TSysTime::IsValid(const Fields& f) {
  return f.year >= 1901 && f.year <= 9999 && f.month >= 1 && f.month <= 12 && f.day >= 1 &&
         f.day <= DaysInMonth(f.month, f.year) && f.hour >= 0 && f.hour <= 23 && f.minute >= 0 &&
         f.minute <= 59 && f.second >= 0 && f.second <= 59;
}

bool TSysTime::ParseText(const QByteArray& text, Fields* out) {
  static constexpr char kSeparators[5] = {'-', '-', ' ', ':', ':'};
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // The shortest accepted text, "1901-1-1 0:0:0", has 14 characters. The digit at the end rules
  // out missing seconds, which would otherwise read as 0.
  if (text.size() < 14 || !isDigit(text.back()))
    return false;
  int numbers[6] = {};
  int separators = 0;
  for (const char c : text) {
    if (isDigit(c)) {
      // The number of separators passed is also the index of the number being read.
      int& n = numbers[separators];
      // The limit keeps n at 999999 or less, so a long digit run cannot overflow.
      if (n < 100000) // any longer run is out of range anyway
        n = n * 10 + (c - '0');
    } else if (separators == 5 || c != kSeparators[separators]) {
      return false;
    } else {
      ++separators;
    }
  }
  if (separators != 5)
    return false;
  const Fields f{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
  if (!IsValid(f))
    return false;
  // With a null out the call only validates.
  if (out)
    *out = f;
  return true;
}

double TSysTime::DayCountOfText(const QByteArray& text) {
  Fields f;
  // 0 cannot be mistaken for a date, since accepted years start at 1901.
  return ParseText(text, &f) ? DayCountOf(f) : 0.0;
}
