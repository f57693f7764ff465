#pragma once
// The linkage plans (table Trigger) and the weekly time schedules (table TimeSchedule), read once
// when the main frame is created and held in memory, so that the alarm linkage and the record
// schedules never touch the database while they run. The editors write the rows, then replace
// the entry here (SetTrigger, SetTimeSchedule); entries are never added or removed at run time.
//
// Each map has its own lock; every getter and setter holds it for the look-up and the copy, so
// callers on any thread are safe. Loading runs before any worker exists.

#include <QDateTime>
#include <QString>

#include <array>
#include <map>
#include <mutex>

struct TRIGGER_INFO {
  int ID = 0;
  QString Name;
  int AlarmSound = 0;
  int SoundType = 1;
  QString AlarmSoundFile;
  int RingTime = 5; // seconds of sound
  int AlarmRec = 0;
  int AlarmRecTime = 5; // seconds of alarm recording
  int AlarmPreview = 0;
  int AlarmMap = 0;
  int AlarmWrite = 0;
  int Preset = 0; // 0 = none
  int AlarmCapture = 0;
  friend bool operator==(const TRIGGER_INFO&, const TRIGGER_INFO&) = default;
};

inline constexpr int kScheduleCells = 100;    // cells of a day row; 0 to 95 are used
inline constexpr int kScheduleCellActive = 3; // any other value is inactive
inline constexpr int kScheduleNameChars = 31;

struct TIME_SCHEDULE {
  int ID = 0;
  std::array<int, 7> DayNumbers{-1, -1, -1, -1, -1, -1, -1}; // kept, never read here
  QString Name;
  // Day 0 = Sunday; cell i covers the quarter hour that starts at i * 15 minutes.
  std::array<std::array<int, kScheduleCells>, 7> Cells{};
  friend bool operator==(const TIME_SCHEDULE&, const TIME_SCHEDULE&) = default;
};

// The day columns of table TimeSchedule, Sunday first.
inline constexpr const char* kDayColumns[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};

// A day string of table TimeSchedule: one decimal digit per quarter hour into the cells of a day;
// cells past the string stay 0, characters past the row are cut.
void FillDayCells(const QString& day, std::array<int, kScheduleCells>* cells);

struct ScheduleCell {
  int day = 0;  // 0 = Sunday
  int cell = 0; // 0 to 95
  friend bool operator==(const ScheduleCell&, const ScheduleCell&) = default;
};
// The cell a local time falls in.
ScheduleCell ScheduleCellAt(const QDateTime& local);

class TLinkagePlans {
public:
  // Rebuild the maps from the database; rows read before an error stay (the error is reported
  // to the database helpers' sink).
  void LoadTriggers();
  void LoadTimeSchedules();

  // 1 and a copy, or 0 with out unchanged when the id is not held.
  int GetTrigger(int id, TRIGGER_INFO* out) const;
  // 1 after replacing the entry of id; 0 when id is not held (nothing is added).
  int SetTrigger(int id, const TRIGGER_INFO& plan);
  int GetTimeSchedule(int id, TIME_SCHEDULE* out) const;
  int SetTimeSchedule(int id, const TIME_SCHEDULE& schedule);
  // The schedule's name, or an empty text.
  QString GetScheduleName(int id) const;
  // 1 when the local time lies in an active cell of schedule id; 0 also for an unknown id.
  int IsTimeInSchedule(int id, const QDateTime& local) const;

private:
  mutable std::mutex planLock_;
  std::map<int, TRIGGER_INFO> plans_;
  mutable std::mutex scheduleLock_;
  std::map<int, TIME_SCHEDULE> schedules_;
};

// The plans and schedules of the process, which the main frame loads.
TLinkagePlans& LinkagePlans();
// The schedule test at the clock's present local time.
int IsTimeInSchedule(int id);
