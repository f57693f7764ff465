/*
 * Runs the database helpers against a real database file in a temporary folder, which the fixture
 * makes the application's connection. Helpers find that connection by themselves, and their
 * failures go to the fixture's sink, which collects the messages in errors. Tests therefore look
 * at two things: the value a helper returns, and how many messages it caused. SetUp must install
 * the connection and the sink before any helper runs, and TearDown puts the earlier sink back. The
 * conversions of field values are tested without the fixture, as they need no database.
 */
#include "foundation/DbHelpers.h"
#include "platform/SqlText.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

namespace {

class DbHelpers : public testing::Test {
protected:
  void SetUp() override {
    db::Error e;
    auto c = db::Connection::Open(dir.path() + "/h.db", "k", db::OpenMode::Create, &e);
    ASSERT_TRUE(c) << e.message.toStdString();
    ASSERT_TRUE(c->Execute("create table UserList (UserID INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "UserName TEXT DEFAULT '', DefaultUser INTEGER DEFAULT 0, Info TEXT)"));
    ASSERT_TRUE(c->Execute("create table MapMng (MapID INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "MapName TEXT, DefaultMap TEXT DEFAULT 'FALSE')"));
    SetAppConnection(c);
    previous = SetDbErrorSink([this](const QString& m) {
      // The sink holds a pointer to this fixture, so TearDown must replace it before the fixture
      // is destroyed.
      errors << m;
      // A report may show a modal box: no other thread may be kept off the database meanwhile.
      if (const auto c = AppConnection()) {
        bool free = false;
        // Another thread has to try the lock: the reporting thread might own it already, and its
        // own attempt would then prove nothing or be undefined, depending on the kind of mutex.
        // The join makes it sound to read free afterwards.
        std::thread([&] {
          free = c->Mutex().try_lock();
          if (free)
            c->Mutex().unlock();
        }).join();
        EXPECT_TRUE(free) << "reported with the connection's lock held";
      }
    });
  }
  void TearDown() override {
    SetDbErrorSink(previous);
    // Lets go of the application's connection before the members are destroyed, and with them the
    // folder holding the database file.
    SetAppConnection(nullptr);
  }
  // On a new table the keys become 1 to n, with names user1 to usern. DefaultUser is set to '1' in
  // all rows, so a test can see both a flag that was cleared and one that a failed call left
  // alone.
  void seedUsers(int n) {
    for (int i = 1; i <= n; ++i)
      ASSERT_GT(ExecuteInsert("insert into UserList(UserName, DefaultUser) values(?, '1')",
                              {QString("user%1").arg(i)}),
                0);
  }
  QStringList column(const QString& sql, const QString& name) {
    QStringList values;
    for (db::Recordset rs = OpenRecordset(sql); !rs.IsEOF(); rs.MoveNext())
      values << VariantToString(rs.Field(name));
    return values;
  }

  QTemporaryDir dir;
  QStringList errors;
  DbErrorSink previous;
};

} // namespace

// An empty result is no failure: the helpers give 0, -1 or an empty text, and setting a column in
// a table without rows still succeeds.
TEST_F(DbHelpers, DefaultsOnAnEmptyTableWithoutAnyError) {
  bool ok = false;
  EXPECT_EQ(GetTableRowCount("UserList", &ok), 0);
  EXPECT_TRUE(ok);
  EXPECT_EQ(GetRecordCount("SELECT * FROM [UserList]"), 0);
  EXPECT_EQ(GetLastRowFieldInt("UserList", "UserID"), -1);
  EXPECT_EQ(GetFieldTextByKey("UserList", "UserName", "UserID", 1), "");
  EXPECT_TRUE(SetColumnByKey("UserList", "UserID", "DefaultUser", "0", "1", "1"));
  EXPECT_EQ(GetFirstFreeNumber(10, "select * from UserList", "UserID"), 0);
  EXPECT_EQ(GetFieldTextAt("UserList", "UserName", 0), "");
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(DbHelpers, SeededTable) {
  seedUsers(4);
  EXPECT_EQ(GetTableRowCount("UserList"), 4);
  EXPECT_EQ(QueryRecordCount("select * from UserList where UserID > ?", {2}), 2);
  EXPECT_EQ(GetFieldTextByKey("UserList", "UserName", "UserID", 3), "user3");
  EXPECT_EQ(GetFieldTextByKey("UserList", "UserName", "UserID", 9), "");
  EXPECT_EQ(GetFieldTextByKey("UserList", "Info", "UserID", 2), "") << "NULL reads as empty";
  EXPECT_EQ(GetLastRowFieldInt("UserList", "UserID"), 4);
  // Positions count from 0, unlike the keys, so position 2 is the third row.
  EXPECT_EQ(GetFieldTextAt("UserList", "UserName", 2), "user3");

  // The default-user flag: the row of key "3" gets the match value, every other row the other.
  ASSERT_TRUE(SetColumnByKey("UserList", "UserID", "DefaultUser", "0", "3", "1"));
  EXPECT_EQ(column("select * from UserList order by UserID", "DefaultUser"),
            QStringList({"0", "0", "1", "0"}));

  // The default-map flag compares text keys without regard to case.
  for (const char* name : {"a", "b"})
    ExecuteInsert("insert into MapMng(MapName) values(?)", {name});
  ASSERT_TRUE(ExecuteSql("update MapMng set MapName = 'Key' where MapID = 2"));
  ASSERT_TRUE(SetColumnByKey("MapMng", "MapName", "DefaultMap", "FALSE", "KEY", "TRUE"));
  EXPECT_EQ(column("select * from MapMng order by MapID", "DefaultMap"),
            QStringList({"FALSE", "TRUE"}));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(DbHelpers, NewKeysAreNotReusedAfterTheNewestRowIsDeleted) {
  seedUsers(3);
  // The key column is AUTOINCREMENT, so SQLite remembers the highest key ever given: after 3 is
  // deleted the last row is 2, yet the next insert gets 4.
  ASSERT_TRUE(ExecuteSql("delete * from UserList where UserID = ?", {3}));
  EXPECT_EQ(GetLastRowFieldInt("UserList", "UserID"), 2);
  EXPECT_EQ(ExecuteInsert("insert into UserList(UserName) values('x')"), 4);
  EXPECT_EQ(GetLastRowFieldInt("UserList", "UserID"), 4);
}

TEST_F(DbHelpers, TextsRoundTripExactly) {
  const QString texts[] = {"it's", "50% off", QString::fromUtf8("Пользователь"),
                           QString::fromUtf8("管理员"), QString(700, QChar(u'名'))};
  for (const QString& t : texts) {
    const qint64 key = ExecuteInsert("insert into UserList(UserName) values(?)", {t});
    EXPECT_EQ(GetFieldTextByKey("UserList", "UserName", "UserID", int(key)), t);
  }
  EXPECT_EQ(GetRecordCount("select * from UserList where UserName like ? escape '\\'",
                           {SqlLikeContains("0%")}),
            1);
}

TEST_F(DbHelpers, EachFailureIsReportedOnceAndGivesTheDefault) {
  seedUsers(2);
  bool ok = true;
  EXPECT_EQ(GetRecordCount("SELECT * FROM [UserList] where UserID =", {}, &ok), 0);
  // The count of 0 alone could also mean that nothing matched, so only this flag tells a failure
  // from an empty result.
  EXPECT_FALSE(ok);
  EXPECT_EQ(errors.size(), 1);

  // The default differs by helper: false, -1, 0, an empty text or a recordset that is not open.
  // The two cases with bad names put SQL where a table or column name belongs; they must fail with
  // one message and run none of it.
  const struct {
    const char* what;
    std::function<void()> call;
  } failures[] = {
      {"statement", [] { EXPECT_FALSE(ExecuteSql("update Nothing set a = 1")); }},
      {"insert", [] { EXPECT_EQ(ExecuteInsert("insert into Nothing(a) values(1)"), -1); }},
      {"query", [] { EXPECT_FALSE(OpenRecordset("select * from Nothing").IsOpen()); }},
      {"bad name", [] { EXPECT_EQ(GetTableRowCount("UserList; drop table UserList"), 0); }},
      {"bad key name", [] { EXPECT_EQ(GetFieldTextByKey("UserList", "x", "1=1 or x", 1), ""); }},
      {"missing column", [] { EXPECT_EQ(GetLastRowFieldInt("UserList", "Nope"), -1); }},
      {"missing key column",
       [] { EXPECT_FALSE(SetColumnByKey("UserList", "Nope", "DefaultUser", "0", "1", "1")); }},
  };
  for (const auto& f : failures) {
    // Cleared before each call, so the size afterwards is the number of messages from that call
    // alone; a helper built on another must not report the same failure twice.
    errors.clear();
    f.call();
    EXPECT_EQ(errors.size(), 1) << f.what;
  }
  EXPECT_EQ(GetTableRowCount("UserList"), 2) << "no statement was changed by a name";
  EXPECT_EQ(column("select * from UserList", "DefaultUser"), QStringList({"1", "1"}))
      << "a failed SetColumnByKey changes no row";

  // Without a connection a helper must still return its default and report once, not dereference
  // null.
  SetAppConnection(nullptr);
  errors.clear();
  EXPECT_FALSE(ExecuteSql("delete from UserList"));
  EXPECT_EQ(errors, QStringList({"No database connection"}));
}

TEST_F(DbHelpers, FirstFreeNumber) {
  // The column has no type, so SQLite stores integers, text and NULL as they are bound and the
  // helper has to convert them.
  ASSERT_TRUE(ExecuteSql("create table N (V)"));
  for (QVariant v : {QVariant(0), QVariant(1), QVariant(3), QVariant(-4), QVariant(700),
                     QVariant("2x"), QVariant()})
    ASSERT_TRUE(ExecuteSql("insert into N(V) values(?)", {v}));
  // 0 (also from the NULL), 1, 2 (from "2x") and 3 are taken; -4 and 700 are ignored.
  EXPECT_EQ(GetFirstFreeNumber(10, "select * from N", "V"), 4);
  // The first argument bounds the search: 0, 1 and 2 are all taken, so the bound itself comes back
  // and means that no number below it is free. With a bound of 0 nothing is searched.
  EXPECT_EQ(GetFirstFreeNumber(3, "select * from N", "V"), 3);
  EXPECT_EQ(GetFirstFreeNumber(0, "select * from N", "V"), 0);
  // No row has the value -99, so nothing is taken and the first number is free.
  EXPECT_EQ(GetFirstFreeNumber(600, "select * from N where V = ?", "V", {-99}), 0);
}

// A number is read from the start of the text, after blanks and a sign, up to the first other
// character: "12abc" gives 12 and "abc" gives 0. Values outside the range of int stop at its
// limits instead of wrapping, and bytes are read as UTF-8.
TEST(DbVariant, ConversionsOfFieldValues) {
  const struct {
    QVariant value;
    QString text;
    int number;
  } cases[] = {
      {QVariant(), "", 0},
      {QVariant(qint64(42)), "42", 42},
      {QVariant(qint64(-7)), "-7", -7},
      {QVariant(2.5), "2.5", 2},
      {QVariant("12abc"), "12abc", 12},
      {QVariant(" +5"), " +5", 5},
      {QVariant("abc"), "abc", 0},
      {QVariant("99999999999"), "99999999999", INT_MAX},
      {QVariant("-99999999999"), "-99999999999", INT_MIN},
      {QVariant(QByteArray("Ж1")), QString::fromUtf8("Ж1"), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VariantToString(c.value), c.text);
    EXPECT_EQ(VariantToInt(c.value), c.number) << c.text.toStdString();
  }
}

// Only a statement that wrote a row counts as a write that worked: a purge that deletes nothing
// or an update that matches no row also runs on a full disk.
TEST_F(DbHelpers, OnlyAStatementThatChangedRowsCountsAsAWrite) {
  // The cases depend on their order: the update and delete that count need the row 'one' inserted
  // just before them.
  const struct {
    const char* sql;
    bool counts;
  } cases[] = {
      {"delete from UserList where UserName = 'nobody'", false},
      {"update UserList set Info = 'x' where UserID = 999", false},
      {"insert into UserList(UserName) values('one')", true},
      {"update UserList set Info = 'x' where UserName = 'one'", true},
      {"delete from UserList where UserName = 'one'", true},
      {"insert into NoSuchTable values(1)", false},
  };
  for (const auto& c : cases) {
    const std::uint64_t before = DbWritesDone();
    ExecuteSql(c.sql);
    // Only the difference is compared, since the counter may already hold writes from the setup
    // and earlier cases.
    EXPECT_EQ(DbWritesDone() - before, c.counts ? 1u : 0u) << c.sql;
  }
  const std::uint64_t before = DbWritesDone();
  EXPECT_GT(ExecuteInsert("insert into UserList(UserName) values('two')"), 0);
  EXPECT_EQ(DbWritesDone() - before, 1u);
}
