#pragma once
// What the plan and schedule editors decide and store, apart from their widgets: the checks of a
// plan's name, the plan record a page's values make, the duration lists, and the writes of the
// Trigger and TimeSchedule rows. A write goes to the database first; the copy in memory that the
// alarms and the record timer read changes only when the row was stored, so the two never part.

#include "events/LinkagePlans.h"

#include <QString>
#include <QStringList>

inline constexpr int kPlanNameChars = 32;

// The values of the plan page's controls.
struct PlanForm {
  QString name;
  int sound = 0;
  QString soundFile;
  int ringSeconds = 5; // the number of the ring-duration entry chosen
  int record = 0;
  int recordSeconds = 5; // the number of the record-length entry chosen
  int preset = 0;
  int popup = 0;
  int map = 0;
  int write = 0;
  int snapshot = 0;
};

// Why a name is refused: the message and the caption's text id; no caption when accepted.
struct PlanRefusal {
  QString message;
  int caption = 0;
  bool restoresName = false; // the name field goes back to the listed name
  explicit operator bool() const { return caption != 0; }
};
// The checks of SavePlan in their order; nameUsed is whether another plan has the name.
PlanRefusal CheckPlanName(const QString& name, bool nameUsed);
// Whether a plan other than id has the same name (SameName); a failed query counts as not used.
bool IsPlanNameUsed(int id, const QString& name);

// The record a save stores: fields of a switched-off sound or recording keep the fresh values.
TRIGGER_INFO PlanFromForm(int id, const PlanForm& form);
// Whether a channel the logged-in user is not given uses the plan (on any of its alarms), or the
// schedule (to record, or a device to arm by); also when the rows cannot be read. Such a plan or
// schedule is read-only to him: it steers what he cannot see. Never for an administrator.
bool IsPlanUsedBeyondUser(int planId);
bool IsScheduleUsedBeyondUser(int scheduleId);

// Writes the row of plan.ID (the sound file as the field holds it, also with the sound off),
// then the plan in memory; false, with memory unchanged, when the row was not stored. A plan
// read-only to the user (IsPlanUsedBeyondUser) is refused with a box that says why.
bool StorePlan(const TRIGGER_INFO& plan, const QString& soundFileField);

// The entries of a comma-separated duration list and the number each begins with.
QStringList DurationEntries(const QString& list);
int LeadingNumber(const QString& entry);
// The entry whose leading number is value; 0 when none is.
int SelectComboNumber(const QStringList& entries, int value);

// Writes the row of schedule.ID with its name and day strings, then the schedule in memory;
// false, with memory unchanged, when the row was not stored. A schedule read-only to the user
// (IsScheduleUsedBeyondUser) is refused with a box that says why.
bool StoreSchedule(const TIME_SCHEDULE& schedule);

// A configuration change in the operation log and the notification pop-up: the operation text
// of the code followed by the name.
void ReportSaved(int operationCode, const QString& name);
