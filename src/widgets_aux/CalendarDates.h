#pragma once
// The date rules of the month calendar, apart from its windows.

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

// The bounds that stand when none (or none within them) is given.
QDateTime CalendarLowestDate();  // 1990-01-01 00:00:00
QDateTime CalendarHighestDate(); // 2090-12-31 23:59:59
// The zero date of the original's date values (30 December 1899, midnight): an unset bound.
QDateTime CalendarZeroDate();

int GetDaysInMonth(int year, int month);
// The control's first day of the week (0 Sunday .. 6 Saturday) from the locale's character
// "0" Monday .. "6" Sunday; Monday for anything else.
int FirstDayOfWeekFromLocaleChar(QChar c);
int FirstDayOfWeekOfLocale(const QLocale& locale);
// The grid column 1..7 of a weekday (0 Sunday) when the week starts on firstDay.
int DayColumn(int weekday, int firstDay);
// Weekday 0 Sunday .. 6 Saturday.
int WeekdayOf(const QDate& date);

// The date a navigation button (0 previous year, 1 previous month, 2 today, 3 next month,
// 4 next year) leads to from current, clamped to the bound in its direction; invalid for another
// index.
QDateTime NavigationTarget(const QDateTime& current, int button, const QDate& today,
                           const QDateTime& lower, const QDateTime& upper);
// The selected days moved from the old month to the new one, keeping week row and column.
QList<int> RemapDays(const QList<int>& days, const QDate& oldMonth, const QDate& newMonth);
// The first day a Shift-click on clicked selects from: the start of the run of selected days
// that ends before it, or the clicked day when none is selected before it.
int ShiftSelectionStart(const QList<int>& selected, int clicked);
// The title of the month: Chinese order for the language index 0, else "Month, year".
QString CalendarTitle(const QDate& date, int languageIndex, const QString& yearSuffix,
                      const QString& monthSuffix);
