// Linkage plans and time schedules in memory: the day strings, the cell of a moment, loading from
// the database and the getters and setters that only replace.
#include "events/LinkagePlans.h"
#include "foundation/DbHelpers.h"
#include "support/FakeClock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks how linkage plans and time schedules get from database rows into memory and out again
// through the getters. The fixture creates a fresh temporary database with the two tables,
// installs it as the application connection and collects error messages in a list; most tests then
// insert rows, load them and query what is held. Two table-driven tests need no database: they pin
// how a day string becomes cells and how a moment maps to a day and a cell. Connection and error
// sink are shared state, so TearDown undoes both.
class PlansDb : public testing::Test {
protected:
  void SetUp() override {
    db::Error e;
    auto c = db::Connection::Open(dir.path() + "/p.db", "k", db::OpenMode::Create, &e);
    ASSERT_TRUE(c) << e.message.toStdString();
    // The column defaults are part of the test: a row inserted with just ID and Name must load
    // equal to a default-constructed TRIGGER_INFO, so a default changed here has to match the
    // struct.
    ASSERT_TRUE(c->Execute(
        "CREATE TABLE [Trigger] (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT DEFAULT '', "
        "AlarmSound INTEGER DEFAULT 0, SoundType INTEGER DEFAULT 1, AlarmSoundFile TEXT DEFAULT "
        "'', RingTime INTEGER DEFAULT 5, AlarmRec INTEGER DEFAULT 0, AlarmRecTime INTEGER DEFAULT "
        "5, AlarmPreview INTEGER DEFAULT 0, AlarmWrite INTEGER DEFAULT 0, AlarmMap INTEGER "
        "DEFAULT 0, Preset INTEGER DEFAULT 0, AlarmCapture INTEGER DEFAULT 0)"));
    ASSERT_TRUE(c->Execute(
        "CREATE TABLE [TimeSchedule] (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT DEFAULT '', "
        "Sunday TEXT DEFAULT '', Monday TEXT DEFAULT '', Tuesday TEXT DEFAULT '', Wednesday TEXT "
        "DEFAULT '', Thursday TEXT DEFAULT '', Friday TEXT DEFAULT '', Saturday TEXT DEFAULT '')"));
    SetAppConnection(c);
    // The sink captures this, so it must not stay installed longer than the fixture lives; the old
    // sink is kept for TearDown.
    previous = SetDbErrorSink([this](const QString& m) { errors << m; });
  }
  void TearDown() override {
    SetDbErrorSink(previous);
    SetAppConnection(nullptr);
  }
  // Returns void because the ASSERT_ macros can only be used in void functions. A negative result
  // from ExecuteInsert counts as a failure.
  static void Insert(const QString& sql, const QVariantList& values) {
    ASSERT_GE(ExecuteInsert(sql, values), 0) << sql.toStdString();
  }

  QTemporaryDir dir;
  DbErrorSink previous;
  QStringList errors;
};

QString Repeat(char digit, int count) { return QString(count, QChar(digit)); }

} // namespace

// Character n sets cell n to its digit, so 40 characters fill cells 0 to 39 and cell 40 becomes 0.
// The array is longer than the 96 quarter-hours of a day, which is why a 150-character string
// still fills cell 99 before it is cut.
TEST(TimeSchedules, ADayStringFillsOneCellPerCharacter) {
  struct Row {
    const char* what;
    QString day;
    int cell;
    int value;
  };
  const Row rows[] = {
      {"all active", Repeat('3', 96), 95, 3},
      {"first of all active", Repeat('3', 96), 0, 3},
      {"digit one", Repeat('1', 96), 10, 1},
      {"past a short string", Repeat('3', 40), 40, 0},
      {"last of a short string", Repeat('3', 40), 39, 3},
      {"unused cells", Repeat('3', 96), 96, 0},
      {"a string longer than the row is cut", Repeat('3', 150), 99, 3},
      {"empty", QString(), 0, 0},
  };
  for (const Row& row : rows) {
    std::array<int, kScheduleCells> cells;
    // No row expects a 7, so a cell that FillDayCells leaves unwritten shows up, including the
    // zeros behind a short string.
    cells.fill(7);
    FillDayCells(row.day, &cells);
    EXPECT_EQ(cells[size_t(row.cell)], row.value) << row.what;
  }
}

// Days count from Sunday as 0 and a cell is a quarter of an hour: 10:14:59 lies in minute 614, 614
// / 15 = 40, and one second later minute 615 gives 41. Seconds do not round up, so 23:59:59 stays
// in cell 95.
TEST(TimeSchedules, TheCellOfAMoment) {
  struct Row {
    QDateTime at;
    ScheduleCell cell;
  };
  // 2026-01-03 is a Saturday, 2026-01-04 a Sunday.
  const Row rows[] = {
      {QDateTime(QDate(2026, 1, 3), QTime(23, 59, 59)), {6, 95}},
      {QDateTime(QDate(2026, 1, 4), QTime(0, 0, 0)), {0, 0}},
      {QDateTime(QDate(2026, 1, 5), QTime(10, 14, 59)), {1, 40}},
      {QDateTime(QDate(2026, 1, 5), QTime(10, 15, 0)), {1, 41}},
      {QDateTime(QDate(2026, 1, 7), QTime(0, 14, 59)), {3, 0}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(ScheduleCellAt(row.at), row.cell) << row.at.toString().toStdString();
}

TEST_F(PlansDb, LoadedPlansAndSchedulesAreHeldAndOnlyReplaced) {
  Insert("insert into [Trigger](ID,Name,AlarmSound,AlarmSoundFile,RingTime,AlarmRec,"
         "AlarmRecTime,AlarmPreview,AlarmMap,Preset,AlarmCapture) values(?,?,?,?,?,?,?,?,?,?,?)",
         {2, QString("Gate"), 1, QString("/snd/gate é.wav"), 9, 1, 30, 1, 1, 4, 1});
  Insert("insert into [Trigger](ID,Name) values(?,?)", {5, QString("Quiet")});
  // The name is longer than what is kept: 31 of its 40 characters come back below. Monday's 3s
  // stand at positions 40 to 43, and 40 * 15 = 600 minutes is 10:00; the string ends at 11:00, so
  // later cells are 0.
  Insert("insert into [TimeSchedule](ID,Name,Monday) values(?,?,?)",
         {3, QString(40, 'N'), Repeat('0', 40) + Repeat('3', 4)});
  TLinkagePlans plans;
  plans.LoadTriggers();
  plans.LoadTimeSchedules();
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

  TRIGGER_INFO plan;
  ASSERT_EQ(plans.GetTrigger(2, &plan), 1);
  EXPECT_EQ(plan.Name, "Gate");
  EXPECT_EQ(plan.AlarmSoundFile, "/snd/gate é.wav");
  EXPECT_EQ(plan.RingTime, 9);
  EXPECT_EQ(plan.AlarmRecTime, 30);
  EXPECT_EQ(plan.SoundType, 1);
  EXPECT_EQ(plan.Preset, 4);
  EXPECT_EQ(plan.AlarmCapture, 1);
  // plan still holds the values of Gate here, so the comparison below also shows that GetTrigger
  // overwrites them.
  ASSERT_EQ(plans.GetTrigger(5, &plan), 1);
  TRIGGER_INFO fresh;
  fresh.ID = 5;
  fresh.Name = "Quiet";
  EXPECT_EQ(plan, fresh) << "the table's defaults are a fresh plan's";

  TRIGGER_INFO untouched;
  untouched.Name = "mine";
  EXPECT_EQ(plans.GetTrigger(7, &untouched), 0);
  EXPECT_EQ(untouched.Name, "mine") << "out unchanged for an unknown id";
  // plan carries ID 5 in both calls that follow. The first argument chooses the entry to replace,
  // so 7 is refused although the plan itself belongs to a held id.
  plan.Preset = 12;
  EXPECT_EQ(plans.SetTrigger(5, plan), 1);
  EXPECT_EQ(plans.SetTrigger(7, plan), 0) << "nothing added";
  EXPECT_EQ(plans.GetTrigger(7, &untouched), 0);
  ASSERT_EQ(plans.GetTrigger(5, &plan), 1);
  EXPECT_EQ(plan.Preset, 12);

  EXPECT_EQ(plans.GetScheduleName(3), QString(31, 'N'));
  EXPECT_EQ(plans.GetScheduleName(4), QString());
  // Monday 10:00 to 11:00 is active.
  const QDate monday(2026, 1, 5);
  EXPECT_EQ(plans.IsTimeInSchedule(3, QDateTime(monday, QTime(9, 59, 59))), 0);
  EXPECT_EQ(plans.IsTimeInSchedule(3, QDateTime(monday, QTime(10, 0))), 1);
  EXPECT_EQ(plans.IsTimeInSchedule(3, QDateTime(monday, QTime(10, 59, 59))), 1);
  EXPECT_EQ(plans.IsTimeInSchedule(3, QDateTime(monday, QTime(11, 0))), 0);
  // The schedule repeats weekly: the same weekday seven days later is active, the day after is
  // not.
  EXPECT_EQ(plans.IsTimeInSchedule(3, QDateTime(monday.addDays(7), QTime(10, 30))), 1);
  EXPECT_EQ(plans.IsTimeInSchedule(3, QDateTime(monday.addDays(1), QTime(10, 30))), 0);
  EXPECT_EQ(plans.IsTimeInSchedule(0, QDateTime(monday, QTime(10, 30))), 0) << "no schedule 0";

  TIME_SCHEDULE schedule;
  ASSERT_EQ(plans.GetTimeSchedule(3, &schedule), 1);
  EXPECT_EQ(schedule.DayNumbers[0], -1);
  // Index 1 is Monday. SetTimeSchedule changes what is held in memory while the table row keeps
  // its 3s, which the reload below relies on.
  schedule.Cells[1].fill(0);
  EXPECT_EQ(plans.SetTimeSchedule(3, schedule), 1);
  EXPECT_EQ(plans.SetTimeSchedule(9, schedule), 0);
  EXPECT_EQ(plans.IsTimeInSchedule(3, QDateTime(monday, QTime(10, 30))), 0);

  // A reload starts from the table again.
  plans.LoadTimeSchedules();
  EXPECT_EQ(plans.IsTimeInSchedule(3, QDateTime(monday, QTime(10, 30))), 1);
}

// The process-wide test reads the clock, so a schedule boundary is crossed without waiting.
TEST_F(PlansDb, TheScheduleTestFollowsTheClock) {
  // Saturday is active in cell 95 alone, from 23:45 to midnight, and Sunday in cells 0 to 3, until
  // 01:00, so the active time runs across the change of day.
  Insert("insert into [TimeSchedule](ID,Name,Sunday,Saturday) values(?,?,?,?)",
         {1, QString("Weekend nights"), Repeat('3', 4), Repeat('0', 95) + "3"});
  // The free function IsTimeInSchedule looks in this shared instance, so the rows have to be
  // loaded here and not into a local object.
  LinkagePlans().LoadTimeSchedules();
  // 23:44:59 still falls in cell 94, one second before the active one.
  FakeClock clock(QDateTime(QDate(2026, 1, 3), QTime(23, 44, 59))); // Saturday
  EXPECT_EQ(IsTimeInSchedule(1), 0);
  clock.Advance(1000);
  EXPECT_EQ(IsTimeInSchedule(1), 1) << "23:45:00 Saturday, cell 95";
  clock.Advance(15 * 60 * 1000);
  EXPECT_EQ(IsTimeInSchedule(1), 1) << "00:00:00 Sunday, cell 0";
  clock.Advance(60 * 60 * 1000);
  EXPECT_EQ(IsTimeInSchedule(1), 0) << "01:00 Sunday";
  // The shared instance outlives this test; loading without a connection empties it, so the
  // weekend schedule does not leak into later tests.
  SetAppConnection(nullptr);
  LinkagePlans().LoadTimeSchedules();
  EXPECT_EQ(IsTimeInSchedule(1), 0) << "no database: nothing held";
}

// A failed load must report exactly once through the sink, and a lookup afterwards returns 0.
TEST_F(PlansDb, ADatabaseErrorIsReportedAndLeavesNothingHeld) {
  ASSERT_TRUE(AppConnection()->Execute("DROP TABLE [Trigger]"));
  TLinkagePlans plans;
  plans.LoadTriggers();
  EXPECT_EQ(errors.size(), 1);
  TRIGGER_INFO plan;
  EXPECT_EQ(plans.GetTrigger(1, &plan), 0);
}
