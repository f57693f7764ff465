/*
 * Checks and saves what the plan and schedule editors enter. A form becomes a record through
 * PlanFromForm, and the stores first refuse a record that channels or devices outside the user's
 * view depend on. They then update the row and last the copy in LinkagePlans. The remaining
 * helpers read duration lists and report a finished save.
 */
#include "events/PlanStore.h"

#include "device/TreeContext.h"
#include "device/tree/TreeNodeOps.h"
#include "events/ScheduleGrid.h"
#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "foundation/TypedName.h"
#include "widgets/MyMessageBox.h"

// The first fault found decides the message. Only a name already in use asks for the listed name
// to be put back.
PlanRefusal CheckPlanName(const QString& name, bool nameUsed) {
  if (name.isEmpty())
    return {GetLanText(10740), 10122};
  switch (JudgeTypedName(name, kPlanNameChars)) {
  case NameFault::Illegal: return {GetLanText(10741) + GetLanText(10701), 10292};
  case NameFault::Invisible: return {GetLanText(10741) + GetLanText(kInvisibleCharsText), 10292};
  case NameFault::TooLong: return {GetLanText(11127), 10292};
  case NameFault::None: break;
  }
  if (nameUsed)
    return {
        QStringLiteral("%1 %2\n%3").arg(GetLanText(10811), GetLanText(10741), GetLanText(10812)),
        10122, true};
  return {};
}

bool IsPlanNameUsed(int id, const QString& name) {
  // The plan's own row is left out, so saving it under its present name passes. The names are
  // compared here and not in the query, because SameName decides what counts as equal.
  db::Recordset rs =
      OpenRecordset(QStringLiteral("SELECT * FROM [Trigger] where ID <> ? order by ID"), {id});
  for (; !rs.IsEOF(); rs.MoveNext())
    if (SameName(VariantToString(rs.Field("Name")), name))
      return true;
  return false;
}

// With sound off, the record keeps RingTime 5, SoundType 1 and an empty file, whatever the form
// holds; with recording off, AlarmRecTime stays 5.
TRIGGER_INFO PlanFromForm(int id, const PlanForm& form) {
  TRIGGER_INFO plan;
  plan.ID = id;
  plan.Name = form.name;
  plan.AlarmSound = form.sound;
  if (form.sound == 1) {
    plan.RingTime = form.ringSeconds;
    // Sound without a chosen file is stored as type 0.
    plan.SoundType = form.soundFile.isEmpty() ? 0 : 1;
    plan.AlarmSoundFile = form.soundFile;
  }
  plan.AlarmRec = form.record;
  if (form.record == 1)
    plan.AlarmRecTime = form.recordSeconds;
  plan.AlarmPreview = form.popup;
  plan.AlarmMap = form.map;
  plan.AlarmWrite = form.write;
  plan.AlarmCapture = form.snapshot;
  plan.Preset = form.preset;
  return plan;
}

namespace {

constexpr int kScheduleSharedText = 14104;
constexpr int kPlanSharedText = 14105;

// Whether a row the query finds (by its id column) is not given to the user; true when the rows
// cannot be read.
bool AnyRowNotGiven(const QString& sql, const QVariantList& values, const char* idColumn,
                    bool (*given)(UINT)) {
  db::Recordset rs = OpenRecordset(sql, values);
  // A failed query counts as a use beyond the user's view, so the save is refused rather than let
  // through.
  if (!rs.IsOpen())
    return true;
  for (; !rs.IsEOF(); rs.MoveNext())
    if (!given(UINT(VariantToInt(rs.Field(QLatin1String(idColumn))))))
      return true;
  return false;
}

// Hands its argument back, so a caller can show the box and leave in one test.
bool RefusedAsShared(bool shared, int text) {
  if (shared)
    MyMessageBox::Show(GetLanText(text), GetLanText(10122), 0);
  return shared;
}

} // namespace

bool IsPlanUsedBeyondUser(int planId) {
  if (TreeContext().IsAdministrator())
    return false;
  // A plan can hang on four alarm columns of a channel, so its ID is bound once for each
  // placeholder.
  return AnyRowNotGiven(
      QStringLiteral("SELECT ChannelID FROM [ChannelMng] where TriggerID_md = ? or "
                     "TriggerID_input = ? or TriggerID_vlost = ? or TriggerID_shelter = ?"),
      {planId, planId, planId, planId}, "ChannelID", IsChannelIdShownToUser);
}

bool IsScheduleUsedBeyondUser(int scheduleId) {
  if (TreeContext().IsAdministrator())
    return false;
  // The devices are queried only when no channel has already settled the answer.
  return AnyRowNotGiven(
             QStringLiteral("SELECT ChannelID FROM [ChannelMng] where RecScheduleID = ?"),
             {scheduleId}, "ChannelID", IsChannelIdShownToUser) ||
         AnyRowNotGiven(QStringLiteral("SELECT DevID FROM [DevMng] where ScheduleID = ?"),
                        {scheduleId}, "DevID", IsDeviceIdShownToUser);
}

bool StorePlan(const TRIGGER_INFO& plan, const QString& soundFileField) {
  if (RefusedAsShared(IsPlanUsedBeyondUser(plan.ID), kPlanSharedText))
    return false;
  // The values must stand in the order of the placeholders, with the ID last. soundFileField goes
  // to the row even where plan.AlarmSoundFile is empty because the sound is off.
  const bool stored = ExecuteSql(
      QStringLiteral("update [Trigger] set Name=?, AlarmSound=?, SoundType=?, AlarmSoundFile=?, "
                     "RingTime=?, AlarmRec=?, AlarmRecTime=?, AlarmPreview=?, AlarmWrite=?, "
                     "AlarmMap=?, Preset=?, AlarmCapture=? where ID=?"),
      {plan.Name, plan.AlarmSound, plan.SoundType, soundFileField, plan.RingTime, plan.AlarmRec,
       plan.AlarmRecTime, plan.AlarmPreview, plan.AlarmWrite, plan.AlarmMap, plan.Preset,
       plan.AlarmCapture, plan.ID});
  // Memory is touched only after the row was written; the result is also false when the ID is not
  // held there.
  return stored && LinkagePlans().SetTrigger(plan.ID, plan) == 1;
}

QStringList DurationEntries(const QString& list) { return list.split(u','); }

// "30 s" gives 30; an entry that is empty or does not start with a digit gives 0.
int LeadingNumber(const QString& entry) {
  const QString trimmed = entry.trimmed();
  qsizetype digits = 0;
  while (digits < trimmed.size() && trimmed[digits].isDigit())
    ++digits;
  return trimmed.left(digits).toInt();
}

// In "5,10,30" the value 10 selects index 1; a value that is not listed falls back to the first
// entry.
int SelectComboNumber(const QStringList& entries, int value) {
  for (qsizetype i = 0; i < entries.size(); ++i)
    if (LeadingNumber(entries[i]) == value)
      return int(i);
  return 0;
}

bool StoreSchedule(const TIME_SCHEDULE& schedule) {
  if (RefusedAsShared(IsScheduleUsedBeyondUser(schedule.ID), kScheduleSharedText))
    return false;
  QVariantList values{schedule.Name};
  QString sql = QStringLiteral("update TimeSchedule set Name=?");
  // Column names cannot be bound as values, so they come from the fixed table. Name, seven days
  // and ID must enter values in the order of their placeholders.
  for (int day = 0; day < 7; ++day) {
    sql += QStringLiteral(", %1=?").arg(QLatin1String(kDayColumns[day]));
    values << DayString(schedule.Cells[size_t(day)]);
  }
  sql += QStringLiteral(" where ID=?");
  values << schedule.ID;
  if (!ExecuteSql(sql, values))
    return false;
  TIME_SCHEDULE kept = schedule;
  // The row gets the full name, memory the 31 characters that ScheduleFromRow would keep on a
  // reload.
  kept.Name = schedule.Name.left(kScheduleNameChars);
  return LinkagePlans().SetTimeSchedule(schedule.ID, kept) == 1;
}

void ReportSaved(int operationCode, const QString& name) {
  QString text;
  COperationTable::Global().GetText(operationCode, text);
  WriteTreeOperation(name.isEmpty() ? text : text + u' ' + name);
}
