#pragma once
// A calendar date and time of day in local time, with its weekday (1 = Monday ... 7 = Sunday).
//
// The day count is the number of days since 1899-12-30 00:00 as a real number (1900-01-01 is 2.0,
// the time of day is the fraction); it is meaningful from 1900 on and walks the calendar year by
// year. Packed forms: date = year * 512 + month * 32 + day, time = seconds of the day. Setters
// that refuse a value leave the object unchanged and return false.

#include "foundation/SystemTime.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

class TSysTime {
public:
  struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  };
  enum EmptyTag { Empty };

  TSysTime(); // now
  explicit TSysTime(EmptyTag) {}
  explicit TSysTime(double dayCount);
  TSysTime(const TSysTime& base, double days); // base moved by days (negative: back)
  TSysTime(const TSysTime&) = default;
  TSysTime& operator=(const TSysTime&) = default;
  virtual ~TSysTime() = default;

  static TSysTime StartOfDay(const TSysTime& value);
  static TSysTime EndOfDay(const TSysTime& value);

  bool SetNow();
  bool SetFromSystemTime(const SYSTEMTIME& st);
  bool Set(int year, int month, int day, int hour, int minute, int second);
  bool SetFromText(const QByteArray& text);
  bool FromDayCount(double dayCount);
  bool AddDays(double days);
  bool SubtractDays(double days);

  int Year() const { return year_; }
  int Month() const { return month_; }
  int Day() const { return day_; }
  int Hour() const { return hour_; }
  int Minute() const { return minute_; }
  int Second() const { return second_; }
  int Weekday() const { return weekday_; }

  int PackedDate() const { return year_ * 512 + month_ * 32 + day_; }
  int PackedTime() const { return hour_ * 3600 + minute_ * 60 + second_; }
  double DayCount() const;

  QString ToText() const;   // "%04d-%02d-%02d %02d:%02d:%02d"
  QString DateText() const; // "%04d-%02d-%02d"
  QString TimeText() const; // "%02d:%02d:%02d"
  // Into a caller buffer (20, 11 and 9 bytes hold them); false, with the text cut, when it did
  // not fit.
  bool ToText(char* buffer, size_t size) const;
  bool DateText(char* buffer, size_t size) const;
  bool TimeText(char* buffer, size_t size) const;

  // Rounded to the nearest second, halves away from zero.
  int DiffSeconds(const TSysTime& other) const;
  float DiffDays(const TSysTime& other) const;

  bool IsToday() const;
  bool IsBetween(const TSysTime& start, const TSysTime& end) const;

  // Equality looks at the six fields; order at the packed date, then the packed time.
  friend bool operator==(const TSysTime& a, const TSysTime& b);
  friend bool operator<(const TSysTime& a, const TSysTime& b);
  friend bool operator!=(const TSysTime& a, const TSysTime& b) { return !(a == b); }
  friend bool operator>(const TSysTime& a, const TSysTime& b) { return b < a; }
  friend bool operator<=(const TSysTime& a, const TSysTime& b) { return !(b < a); }
  friend bool operator>=(const TSysTime& a, const TSysTime& b) { return !(a < b); }

  static bool IsLeapYear(int year);
  static int DaysInMonth(int month, int year); // 0 for a month outside 1-12
  static int WeekdayOf(int year, int month, int day);
  static double DayCountOf(const Fields& f);
  static bool IsValid(const Fields& f); // years 1901-9999
  // "YYYY-M-D h:m:s" with optional leading zeros, validated.
  static bool ParseText(const QByteArray& text, Fields* out);
  // The day count of a text; 0 when the text is refused.
  static double DayCountOfText(const QByteArray& text);

private:
  void Assign(const Fields& f);
  Fields Get() const { return {year_, month_, day_, hour_, minute_, second_}; }

  int year_ = 0, month_ = 0, day_ = 0, hour_ = 0, minute_ = 0, second_ = 0, weekday_ = 0;
};
