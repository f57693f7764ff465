/*
 * Turns a Qt date and time, or the process clock's present time, into a SYSTEMTIME.
 */
#include "foundation/SystemTime.h"

#include "platform/Clock.h"

SYSTEMTIME ToSystemTime(const QDateTime& t) {
  const QDate d = t.date();
  const QTime tm = t.time();
  SYSTEMTIME st;
  st.wYear = WORD(d.year());
  st.wMonth = WORD(d.month());
  // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0.
  st.wDayOfWeek = WORD(d.dayOfWeek() % 7);
  st.wDay = WORD(d.day());
  st.wHour = WORD(tm.hour());
  st.wMinute = WORD(tm.minute());
  st.wSecond = WORD(tm.second());
  st.wMilliseconds = WORD(tm.msec());
  return st;
}

void GetLocalTime(SYSTEMTIME* out) {
  if (out)
    *out = ToSystemTime(Clock::instance().now());
}
