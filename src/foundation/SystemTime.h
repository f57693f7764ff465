#pragma once
// The Windows calendar-time record that the system's helpers take and give, and the local time
// now in that form (from the process clock, so tests can move it).

#include "platform/WinTypes.h"

#include <QDateTime>

struct SYSTEMTIME {
  WORD wYear = 0;
  WORD wMonth = 0;
  WORD wDayOfWeek = 0; // 0 = Sunday
  WORD wDay = 0;
  WORD wHour = 0;
  WORD wMinute = 0;
  WORD wSecond = 0;
  WORD wMilliseconds = 0;
};

SYSTEMTIME ToSystemTime(const QDateTime& t);
void GetLocalTime(SYSTEMTIME* out);
