#include "shell/OncePerCause.h"

#include "foundation/QStringPrinter.h"
#include "support/ScopedMount.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A database on a disk of its own, made before the disk fails.
std::shared_ptr<db::Connection> tableOn(const QString& dir) {
  auto connection = db::Connection::Open(dir + "/SoftData.ini", "k", db::OpenMode::Create);
  if (connection)
    connection->Execute("create table Log(DETAIL text)");
  return connection;
}

} // namespace

// Events: a cause, "W" for a write that worked, "S" for the end of start-up. What is told.
TEST(OncePerCause, ACauseIsToldOnceUntilItChangesOrAWriteWorks) {
  const struct {
    const char* events;
    const char* told;
  } cases[] = {
      {"S full full W io io io", "full io"},
      {"S full full full", "full"},
      {"S full W full W full", "full full full"},
      {"S full io full io", "full io full io"},
      {"S full io io W io", "full io io"},
      {"full io full io", "full io"},
      {"full W full", "full"},
      {"full S full", "full"},
      {"full S io io full full", "full io full"},
  };
  for (const auto& c : cases) {
    CauseMemory memory;
    std::uint64_t writes = 7; // the program has written before
    QStringList told;
    for (const QString& event : QString::fromLatin1(c.events).split(' ')) {
      if (event == "W")
        ++writes;
      else if (event == "S")
        MarkStarted(memory);
      else if (TellCause(memory, event, writes))
        told << event;
    }
    EXPECT_EQ(told.join(' ').toStdString(), c.told) << c.events;
  }
}

// Every write on a full or read-only disk fails alike: the operator is told once per cause while
// the program starts, and of every failure afterwards.
TEST(OncePerCause, AFullOrReadOnlyDiskIsShownOncePerCause) {
  const struct {
    ScopedMount::Kind kind;
    const char* cause;
  } cases[] = {{ScopedMount::Tmpfs, "full"}, {ScopedMount::ReadOnly, "readonly"}};
  for (const auto& c : cases) {
    QTemporaryDir tmp;
    const QString disk = tmp.path() + "/disk";
    QDir().mkpath(disk);
    std::unique_ptr<ScopedMount> tmpfs;
    if (c.kind == ScopedMount::Tmpfs) {
      tmpfs = std::make_unique<ScopedMount>(ScopedMount::Tmpfs, disk, 2 << 20);
      if (!tmpfs->ok())
        GTEST_SKIP() << "no mount here";
    }
    std::shared_ptr<db::Connection> connection = tableOn(disk);
    ASSERT_TRUE(connection) << c.cause;
    connection.reset();
    std::unique_ptr<ScopedMount> readOnly;
    if (c.kind == ScopedMount::Tmpfs) {
      FillDisk(disk);
    } else {
      readOnly = std::make_unique<ScopedMount>(ScopedMount::ReadOnly, disk);
      if (!readOnly->ok())
        GTEST_SKIP() << "no mount here";
    }
    connection = db::Connection::Open(disk + "/SoftData.ini", "k", db::OpenMode::Existing);
    ASSERT_TRUE(connection) << c.cause;
    SetAppConnection(connection);

    QStringList shown;
    const auto filter = std::make_shared<OncePerCause>();
    const DbErrorSink previous =
        SetDbErrorSink(OncePerCauseSink([&](const QString& m) { shown << m; }, filter));
    for (int i = 0; i < 5; ++i)
      EXPECT_FALSE(ExecuteSql("insert into Log(DETAIL) values(?)", {QString(50000, u'x')}));
    ASSERT_EQ(shown.size(), 1) << c.cause << " " << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown[0].contains(c.cause)) << shown[0].toStdString();
    ExecuteSql("insert into NoSuchTable values(1)");
    EXPECT_EQ(shown.size(), 2) << "another cause is shown too";

    filter->Stop();
    EXPECT_FALSE(ExecuteSql("insert into Log(DETAIL) values('y')"));
    EXPECT_EQ(shown.size(), 3) << "once started, a cause that comes back after another is shown";
    for (int i = 0; i < 6; ++i) { // a write every ten seconds for a minute
      EXPECT_FALSE(ExecuteSql("insert into Log(DETAIL) values('y')"));
      // The log purge every thirty seconds finds nothing to delete: no write that worked.
      if (i % 3 == 2)
        ExecuteSql("delete from Log where DETAIL = 'older than the first'");
    }
    EXPECT_EQ(shown.size(), 3) << "a lasting cause is shown once";
    ExecuteSql("insert into NoSuchTable values(1)");
    EXPECT_FALSE(ExecuteSql("insert into Log(DETAIL) values('y')"));
    EXPECT_EQ(shown.size(), 5) << "the cause changed twice";
    SetDbErrorSink(previous);
    SetAppConnection(nullptr);
    connection.reset();
  }
}
