/*
 * Compares and subtracts calendar times, and unpacks digit texts into numbers.
 */
#include "foundation/TimeHelpers.h"

#include <algorithm>
#include <climits>
#include <ctime>

namespace {
std::int64_t calendarTime(const SYSTEMTIME& t) {
  if (t.wYear < 1900)
    return 0;
  std::tm tm{};
  tm.tm_year = t.wYear - 1900;
  tm.tm_mon = t.wMonth - 1;
  tm.tm_mday = t.wDay;
  tm.tm_hour = t.wHour;
  tm.tm_min = t.wMinute;
  tm.tm_sec = t.wSecond;
  // Lets mktime decide whether daylight saving applies, so midnights around a clock change can be
  // 23 or 25 hours apart.
  tm.tm_isdst = -1;
  return std::int64_t(std::mktime(&tm));
}
} // namespace

int CompareSystemTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  const WORD x[] = {a.wYear, a.wMonth, a.wDay, a.wHour, a.wMinute, a.wSecond};
  const WORD y[] = {b.wYear, b.wMonth, b.wDay, b.wHour, b.wMinute, b.wSecond};
  for (int i = 0; i < 6; ++i)
    if (x[i] != y[i])
      return x[i] < y[i] ? -1 : 1;
  return 0;
}

int GetSystemTimeDiff(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  const std::int64_t diff = calendarTime(a) - calendarTime(b);
  // Differences beyond about 68 years stop at the limits of int instead of wrapping.
  return int(std::clamp<std::int64_t>(diff, INT_MIN, INT_MAX));
}

void DigitsToArray(const QString& digits, int values[], int count) {
  if (!values)
    return;
  // Entries beyond the end of a short text keep their values, so the caller sets them beforehand.
  for (qsizetype i = 0; i < digits.size() && i < count; ++i)
    values[i] = digits[i].unicode() - '0';
}
