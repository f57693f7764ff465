#pragma once
// Small calculations on calendar times and the digit texts of the weekly time schedules.

#include "foundation/SystemTime.h"

#include <QString>

// Year, month, day, hour, minute, second in that order: -1, 0 or 1 (weekday and milliseconds
// are ignored).
int CompareSystemTime(const SYSTEMTIME& a, const SYSTEMTIME& b);
// a minus b in seconds as local calendar times; a year before 1900 counts as time 0.
int GetSystemTimeDiff(const SYSTEMTIME& a, const SYSTEMTIME& b);
inline constexpr int PackDate(int year, int month, int day) {
  return (year * 16 + month) * 32 + day;
}
inline constexpr int TimeToSeconds(int hour, int minute, int second) {
  return (hour * 60 + minute) * 60 + second;
}

// values[i] = digit character i minus '0', for at most count characters.
void DigitsToArray(const QString& digits, int values[], int count);
