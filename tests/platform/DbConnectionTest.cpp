/*
 * Exercises an encrypted SQLite connection and its ADO-like recordset on a real file. The fixture
 * creates a new database with one table for each test, and the tests then go through Execute,
 * Insert, Query and Transaction, mostly reading back through a second query what the first call
 * left in the table. They also pin down the SQL the connection accepts beyond SQLite's own, such
 * as "delete * from" and dates between # signs.
 */
#include "platform/DbConnection.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using db::Connection;
using db::Error;
using db::OpenMode;
using db::Recordset;

namespace {

class DbConnection : public testing::Test {
protected:
  void SetUp() override {
    path = dir.path() + "/test.db";
    Error e;
    conn = Connection::Open(path, "secret", OpenMode::Create, &e);
    ASSERT_TRUE(conn) << e.message.toStdString();
    // Flag has no default, unlike Name and Port, so a row from insert() holds NULL there.
    ASSERT_TRUE(conn->Execute("create table Dev (DevID INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "Name TEXT DEFAULT '', Port INTEGER DEFAULT 0, Flag TEXT)"));
  }
  // Returns the new row's key. A failed insert is reported but does not stop the test, and the key
  // then starts from -1, which is no row's key here.
  qint64 insert(const QString& name, int port) {
    qint64 key = -1;
    EXPECT_TRUE(conn->Insert("insert into Dev(Name,Port) values(?,?)", {name, port}, &key));
    return key;
  }

  // Declared before conn, so it is destroyed after it: the fixture lets go of the connection
  // before the folder is removed.
  QTemporaryDir dir;
  QString path;
  std::shared_ptr<Connection> conn;
};

} // namespace

TEST_F(DbConnection, FileIsEncryptedPrivateAndOpensOnlyWithItsKey) {
  insert("cam", 1);
  // Lets go of the connection first, so the file is examined and reopened as it was left on disk.
  conn.reset();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // A plain SQLite file begins with these 15 characters and a zero byte, 16 bytes in all; an
  // encrypted one must not.
  EXPECT_NE(f.read(16), QByteArray("SQLite format 3\0", 16));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  Error e;
  EXPECT_FALSE(Connection::Open(path, "wrong", OpenMode::Existing, &e));
  EXPECT_EQ(e.code, db::kErrorNotADb);
  // OpenMode::Existing must fail on an absent file rather than create an empty database.
  EXPECT_FALSE(Connection::Open(dir.path() + "/missing.db", "secret", OpenMode::Existing, &e));
  EXPECT_EQ(e.code, db::kErrorCantOpen);
  auto again = Connection::Open(path, "secret", OpenMode::Existing, &e);
  ASSERT_TRUE(again);
  // The row is still there, so the attempt with the wrong key changed nothing.
  EXPECT_EQ(again->Query("select * from Dev").RecordCount(), 1);
}

TEST_F(DbConnection, TextsRoundTripExactly) {
  const QString texts[] = {
      "O'Brien's camera",
      "100% _done_",
      QString::fromUtf8("Камера у входа"),
      QString::fromUtf8("大门摄像机"),
      QString(600, QChar(u'Ж')),
      "",
      "a\nb\tc;--d",
  };
  for (const QString& t : texts) {
    const qint64 key = insert(t, 1);
    Recordset rs = conn->Query("select * from Dev where DevID = ?", {key});
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.Field("Name").toString(), t);
  }
  // SQLite receives %100\%% here: the escaped percent sign is literal and the outer ones are
  // wildcards. Of the texts above only "100% _done_" contains "100%".
  Recordset like = conn->Query("select * from Dev where Name like ? escape '\\'", {"%100\\%%"});
  EXPECT_EQ(like.RecordCount(), 1);
}

TEST_F(DbConnection, KeysComeFromTheInsertAndAreNeverReused) {
  const qint64 a = insert("a", 1);
  const qint64 b = insert("b", 2);
  EXPECT_EQ(b, a + 1);
  ASSERT_TRUE(conn->Execute("delete * from Dev where DevID = ?", {b}));
  // The row with the highest key was just deleted. AUTOINCREMENT remembers that key, so the next
  // one is b + 1; without it SQLite would hand out b again.
  EXPECT_EQ(insert("c", 3), b + 1);
  qint64 key = 0;
  Error e;
  // The statement is valid but adds no row, so there is no key to return and Insert has to report
  // failure.
  EXPECT_FALSE(conn->Insert("insert into Dev(Name) select Name from Dev where 0", {}, &key, &e));
}

TEST_F(DbConnection, RecordsetWalksLikeAdo) {
  Recordset empty = conn->Query("SELECT * FROM [Dev]");
  // An empty result is open and stands at both ends at once, which lets a loop on IsEOF skip it.
  EXPECT_TRUE(empty.IsOpen());
  EXPECT_TRUE(empty.IsBOF());
  EXPECT_TRUE(empty.IsEOF());
  EXPECT_FALSE(empty.Field("Name").isValid());

  for (int i = 1; i <= 3; ++i)
    insert(QString("d%1").arg(i), i);
  Recordset rs = conn->Query("SELECT * FROM [Dev] order by DevID asc");
  EXPECT_EQ(rs.FieldNames(), QStringList({"DevID", "Name", "Port", "Flag"}));
  QStringList names;
  for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
    names << rs.Field("name").toString(); // names compare without case
  EXPECT_EQ(names, QStringList({"d1", "d2", "d3"}));
  EXPECT_FALSE(rs.MoveNext());
  rs.MoveLast();
  EXPECT_EQ(rs.Field("Port").toLongLong(), 3);
  EXPECT_FALSE(rs.Field("Flag").isValid()) << "NULL";
  EXPECT_FALSE(rs.Field("Missing").isValid());
  // NULL and an unknown column both read as an invalid value; the error is what gives the unknown
  // column away.
  EXPECT_EQ(rs.LastError().code, db::kErrorGeneric);
  rs.MoveFirst();
  // Move counts from the current row: one step from d1 reaches d2, and five more run past the
  // third row to the end.
  rs.Move(1);
  EXPECT_EQ(rs.Field("Name").toString(), "d2");
  rs.Move(5);
  EXPECT_TRUE(rs.IsEOF());
}

TEST_F(DbConnection, FieldAssignmentIsWrittenWhenTheCursorLeavesTheRow) {
  const qint64 a = insert("a", 1);
  const qint64 b = insert("b", 2);
  {
    Recordset rs = conn->Query("select * from [Dev]");
    ASSERT_TRUE(rs.SetField("Flag", "TRUE"));
    EXPECT_EQ(rs.Field("Flag").toString(), "TRUE") << "the staged value reads back";
    // A separate query does not see the staged value yet; the MoveNext below is what writes it.
    EXPECT_FALSE(conn->Query("select * from Dev where Flag = 'TRUE'").RecordCount());
    ASSERT_TRUE(rs.MoveNext());
    ASSERT_TRUE(rs.SetField("Flag", "FALSE"));
  } // the end of the recordset leaves the second row
  Recordset check = conn->Query("select * from Dev order by DevID");
  EXPECT_EQ(check.Field("Flag").toString(), "TRUE");
  check.MoveNext();
  EXPECT_EQ(check.Field("Flag").toString(), "FALSE");
  EXPECT_EQ(check.Field("DevID").toLongLong(), b);

  // A row deleted meanwhile makes the write-back fail; a join cannot be edited at all.
  Recordset rs = conn->Query("select * from Dev where DevID = ?", {a});
  ASSERT_TRUE(rs.SetField("Name", "x"));
  ASSERT_TRUE(conn->Execute("delete from Dev where DevID = ?", {a}));
  // The row to be written is gone, so the staged name has nowhere to go and Update must say so
  // instead of reporting success.
  EXPECT_FALSE(rs.Update());
  Recordset joined = conn->Query("select * from Dev, Dev as D2");
  EXPECT_FALSE(joined.SetField("Name", "x"));
}

TEST_F(DbConnection, ErrorsAndRefusals) {
  Error e;
  EXPECT_FALSE(conn->Execute("selct nonsense", {}, &e));
  EXPECT_EQ(e.code, db::kErrorGeneric);
  EXPECT_FALSE(e.message.isEmpty());
  Recordset bad = conn->Query("select * from Missing", {}, &e);
  // A failed query still returns a usable object, closed and at its end, so a loop over it does
  // nothing.
  EXPECT_FALSE(bad.IsOpen());
  EXPECT_TRUE(bad.IsEOF());
  EXPECT_FALSE(conn->Execute("", {}, &e));
  // One statement a call: an appended statement never runs.
  EXPECT_FALSE(conn->Execute("insert into Dev(Name) values('x'); drop table Dev", {}, &e));
  EXPECT_EQ(e.message, "more than one statement");
  EXPECT_TRUE(conn->Query("select * from Dev").IsOpen());
  // Blanks after the closing semicolon don't count as a second statement.
  EXPECT_TRUE(conn->Execute("insert into Dev(Name) values('x');  ", {}, &e));
  // The number of values must match the placeholders: one too few is refused, and so is one too
  // many on the next line.
  EXPECT_FALSE(conn->Execute("insert into Dev(Name) values(?)", {}, &e));
  EXPECT_FALSE(conn->Execute("insert into Dev(Name) values(?)", {"a", "b"}, &e));
}

// A scope left without Commit undoes its own inserts. The inner one drops "undone" without harming
// the outer, which still commits "kept".
TEST_F(DbConnection, TransactionsCommitOrLeaveNothing) {
  {
    db::Transaction t(*conn);
    ASSERT_TRUE(t.IsActive());
    insert("kept", 1);
    {
      db::Transaction inner(*conn);
      insert("undone", 2);
    } // no commit: the inner scope is undone
    ASSERT_TRUE(t.Commit());
  }
  {
    db::Transaction t(*conn);
    insert("dropped", 3);
  }
  Recordset rs = conn->Query("select * from Dev");
  ASSERT_EQ(rs.RecordCount(), 1);
  EXPECT_EQ(rs.Field("Name").toString(), "kept");
}

TEST_F(DbConnection, QuotedNumbersAndDatesFollowTheColumnTypes) {
  ASSERT_TRUE(conn->Execute("create table Log (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                            "OperationTime TEXT, LogType INTEGER DEFAULT 0)"));
  // The quoted '7' goes into an INTEGER column, where SQLite's type affinity stores it as a
  // number; that is why LogType reads back as LongLong below.
  for (const char* t : {"2024-01-01 10:00:00", "2024-02-01 10:00:00", "2024-03-01 10:00:00"})
    ASSERT_TRUE(conn->Execute("Insert into Log(OperationTime,LogType) values(?,'7')", {t}));
  // The date between # signs is compared with text. Year-first times sort as text in the order of
  // time, so February and March match and January doesn't.
  Recordset rs = conn->Query("SELECT * FROM [Log] where OperationTime > #2024-01-15 00:00:00#");
  EXPECT_EQ(rs.RecordCount(), 2);
  EXPECT_EQ(rs.Field("LogType").typeId(), QMetaType::LongLong);
  const QDateTime when(QDate(2024, 2, 15), QTime(0, 0));
  // The bound QDateTime must compare with the stored texts in the same way: January and February
  // lie before 15 February and go, March stays.
  ASSERT_TRUE(conn->Execute("delete FROM [Log] where OperationTime < ?", {when}));
  EXPECT_EQ(conn->Query("select * from Log").RecordCount(), 1);
}
