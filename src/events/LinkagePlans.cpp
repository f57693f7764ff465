/*
 * Holds the trigger plans and weekly schedules as copies of their table rows and tells whether a
 * time falls in an active quarter hour. The loaders turn rows into records and swap in a complete
 * map. Look-ups and replacements go through CopyOut and Replace, so callers work on copies and no
 * reference into a map leaves its lock.
 */
#include "events/LinkagePlans.h"

#include "foundation/DbHelpers.h"
#include "platform/Clock.h"

namespace {

int IntField(const db::Recordset& rs, const char* name) { return VariantToInt(rs.Field(name)); }
QString TextField(const db::Recordset& rs, const char* name) {
  return VariantToString(rs.Field(name));
}

TRIGGER_INFO TriggerFromRow(const db::Recordset& rs) {
  TRIGGER_INFO plan;
  plan.ID = IntField(rs, "ID");
  plan.Name = TextField(rs, "Name");
  plan.AlarmSound = IntField(rs, "AlarmSound");
  plan.AlarmSoundFile = TextField(rs, "AlarmSoundFile");
  plan.RingTime = IntField(rs, "RingTime");
  plan.SoundType = IntField(rs, "SoundType");
  plan.AlarmRec = IntField(rs, "AlarmRec");
  plan.AlarmRecTime = IntField(rs, "AlarmRecTime");
  plan.AlarmPreview = IntField(rs, "AlarmPreview");
  plan.AlarmWrite = IntField(rs, "AlarmWrite");
  plan.AlarmMap = IntField(rs, "AlarmMap");
  plan.Preset = IntField(rs, "Preset");
  plan.AlarmCapture = IntField(rs, "AlarmCapture");
  return plan;
}

TIME_SCHEDULE ScheduleFromRow(const db::Recordset& rs) {
  TIME_SCHEDULE schedule;
  schedule.ID = IntField(rs, "ID");
  // StoreSchedule cuts the name it keeps in memory in the same way, so a saved schedule and a
  // reloaded one agree.
  schedule.Name = TextField(rs, "Name").left(kScheduleNameChars);
  for (int day = 0; day < 7; ++day)
    FillDayCells(TextField(rs, kDayColumns[day]), &schedule.Cells[size_t(day)]);
  return schedule;
}

// Serves both maps; the caller passes the mutex that belongs to the map.
template <class Value>
int CopyOut(std::mutex& lock, const std::map<int, Value>& map, int id, Value* out) {
  std::lock_guard guard(lock);
  const auto found = map.find(id);
  if (found == map.end())
    return 0;
  *out = found->second;
  return 1;
}

template <class Value>
int Replace(std::mutex& lock, std::map<int, Value>& map, int id, const Value& value) {
  std::lock_guard guard(lock);
  const auto found = map.find(id);
  if (found == map.end())
    return 0;
  found->second = value;
  return 1;
}

} // namespace

void FillDayCells(const QString& day, std::array<int, kScheduleCells>* cells) {
  // Clears what an earlier, longer string left behind; 0 counts as inactive.
  cells->fill(0);
  // A string longer than the row must not write past the array.
  const qsizetype n = std::min<qsizetype>(day.size(), kScheduleCells);
  for (qsizetype i = 0; i < n; ++i)
    (*cells)[size_t(i)] = day[i].unicode() - u'0';
}

ScheduleCell ScheduleCellAt(const QDateTime& local) {
  const QTime t = local.time();
  // Qt counts Monday as 1 and Sunday as 7, so the remainder makes Sunday 0. 13:47:30 is second
  // 49650, and 49650 / 900 gives cell 55, which starts at 13:45; 23:59:59 gives 95.
  return {local.date().dayOfWeek() % 7, (t.hour() * 3600 + t.minute() * 60 + t.second()) / 900};
}

void TLinkagePlans::LoadTriggers() {
  std::map<int, TRIGGER_INFO> plans;
  db::Recordset rs = OpenRecordset(QStringLiteral("SELECT * FROM [Trigger] order by ID asc"));
  for (; !rs.IsEOF(); rs.MoveNext()) {
    TRIGGER_INFO plan = TriggerFromRow(rs);
    // If two rows had the same ID, the later one would stay.
    plans[plan.ID] = std::move(plan);
  }
  // The lock is taken only for the swap, so readers do not wait for the database and see either
  // the old map or the new one.
  std::lock_guard guard(planLock_);
  plans_ = std::move(plans);
}

void TLinkagePlans::LoadTimeSchedules() {
  std::map<int, TIME_SCHEDULE> schedules;
  db::Recordset rs = OpenRecordset(QStringLiteral("SELECT * FROM [TimeSchedule] order by ID asc"));
  for (; !rs.IsEOF(); rs.MoveNext()) {
    TIME_SCHEDULE schedule = ScheduleFromRow(rs);
    schedules[schedule.ID] = std::move(schedule);
  }
  std::lock_guard guard(scheduleLock_);
  schedules_ = std::move(schedules);
}

int TLinkagePlans::GetTrigger(int id, TRIGGER_INFO* out) const {
  return CopyOut(planLock_, plans_, id, out);
}

int TLinkagePlans::SetTrigger(int id, const TRIGGER_INFO& plan) {
  return Replace(planLock_, plans_, id, plan);
}

int TLinkagePlans::GetTimeSchedule(int id, TIME_SCHEDULE* out) const {
  return CopyOut(scheduleLock_, schedules_, id, out);
}

int TLinkagePlans::SetTimeSchedule(int id, const TIME_SCHEDULE& schedule) {
  return Replace(scheduleLock_, schedules_, id, schedule);
}

QString TLinkagePlans::GetScheduleName(int id) const {
  std::lock_guard guard(scheduleLock_);
  const auto found = schedules_.find(id);
  return found == schedules_.end() ? QString() : found->second.Name;
}

int TLinkagePlans::IsTimeInSchedule(int id, const QDateTime& local) const {
  // Tests a copy, so the lock is already free while the cell is worked out.
  TIME_SCHEDULE schedule;
  if (!GetTimeSchedule(id, &schedule))
    return 0;
  const ScheduleCell at = ScheduleCellAt(local);
  return schedule.Cells[size_t(at.day)][size_t(at.cell)] == kScheduleCellActive ? 1 : 0;
}

TLinkagePlans& LinkagePlans() {
  // Built on the first call; the language makes that first call safe between threads.
  static TLinkagePlans plans;
  return plans;
}

int IsTimeInSchedule(int id) {
  return LinkagePlans().IsTimeInSchedule(id, Clock::instance().now());
}
