/*
 * Tests the log server as a queue between writing threads and one consumer that stores the entries
 * in the database. WriteLog only queues; StartDiskSrvr starts the consumer, and a test must call
 * Flush or Stop before it counts rows, as they may not be stored until then. The rows are read
 * back by ID, the order in which they were inserted.
 */
#include "LogTableFixture.h"
#include "foundation/DbHelpers.h"
#include "support/FakeClock.h"
#include "users/LogServer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The clock stands still, so all entries carry the same time and the order can be read from the ID
// alone.
struct LogServerTest : LogTableTest {
  FakeClock clock{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))};
};

} // namespace

TEST_F(LogServerTest, EntriesFromManyThreadsAreAllStoredInTheirOrder) {
  TLogServer server;
  server.InitRecordPool();
  server.SetCurrentUser("boss", 7);
  EXPECT_EQ(server.StartDiskSrvr(), 1);
  EXPECT_EQ(server.StartDiskSrvr(), 1); // one consumer only
  constexpr int kThreads = 4;
  constexpr int kEach = 50;
  std::vector<std::thread> writers;
  // The number t is captured by value because it changes with each turn of the loop. The server
  // can go by reference, as every thread is joined before it is destroyed.
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&server, t] {
      for (int i = 0; i < kEach; ++i)
        server.WriteLog(QString("%1:%2").arg(t).arg(i), 1, 10003);
    });
  for (std::thread& w : writers)
    w.join();
  // All writers have ended by now, so nothing can be queued behind the flush and the count must be
  // exactly 4 * 50 = 200.
  ASSERT_TRUE(server.Flush(60000));
  EXPECT_EQ(GetRecordCount("SELECT * FROM [Log]"), kThreads * kEach);
  db::Recordset rs = OpenRecordset("SELECT * FROM [Log] order by ID asc");
  std::vector<int> next(kThreads, 0);
  for (; !rs.IsEOF(); rs.MoveNext()) {
    const QStringList parts = rs.Field("DETAIL").toString().split(':');
    const int t = parts[0].toInt();
    // Entries of different threads may mix freely, but those of one thread must count 0, 1, 2 and
    // so on without a gap.
    EXPECT_EQ(parts[1].toInt(), next[t]++);
    EXPECT_EQ(rs.Field("UserName").toString(), "boss");
    EXPECT_EQ(rs.Field("UserID").toInt(), 7);
    EXPECT_EQ(rs.Field("OperationTime").toString(), "2026-03-04 05:06:07");
  }
}

TEST_F(LogServerTest, TheDetailIsCutAndStopStoresWhatWasQueued) {
  TLogServer server;
  server.StartDiskSrvr();
  server.WriteLog(QString(300, 'x'), 1, 10002);
  const QString path = "/rec/TavmoFile/REAL/Normal/" + QString(300, 'g') + "/08_00_00.asf";
  // This detail has 23 + 340 + 35 = 398 characters. Cut to 254, it must keep its beginning, the
  // file name and the reason, so the characters are lost from the middle of the path.
  server.WriteLog("Recording stopped Gate:" + path + " (Record file could not be written)", 6,
                  60002);
  server.WriteLog("last", 1, 10002);
  // No Flush comes before it, so Stop itself has to store what is still in the queue.
  server.Stop();
  EXPECT_EQ(GetRecordCount("SELECT * FROM [Log] where length(DETAIL) = 254"), 2);
  EXPECT_EQ(GetRecordCount("SELECT * FROM [Log] where DETAIL like 'Recording stopped Gate:/rec/%' "
                           "and DETAIL like '%08_00_00.asf (Record file could not be written)'"),
            1)
      << "the path gives way, not the reason";
  EXPECT_EQ(GetRecordCount("SELECT * FROM [Log] where DETAIL = 'last'"), 1);
}

// An entry of an object the user is not given is stored under no user, between his own.
TEST_F(LogServerTest, AnUnownedEntryIsStoredUnderNoUser) {
  TLogServer server;
  server.SetCurrentUser("kate", 7);
  server.StartDiskSrvr();
  server.WriteLog("hers", 6, 60112);
  // The entry leaves the current user as it is: the next WriteLog is kate's again without another
  // SetCurrentUser.
  server.WriteUnownedLog("not hers", 6, 60112);
  server.WriteLog("hers again", 6, 60112);
  server.Stop();
  QStringList rows;
  for (db::Recordset rs = OpenRecordset("SELECT * FROM [Log] order by ID asc"); !rs.IsEOF();
       rs.MoveNext())
    rows << QString("%1/%2/%3")
                .arg(rs.Field("DETAIL").toString(), rs.Field("UserName").toString(),
                     rs.Field("UserID").toString());
  EXPECT_EQ(rows, (QStringList{"hers/kate/7", "not hers//0", "hers again/kate/7"}));
}

TEST_F(LogServerTest, FlushWithoutAConsumerReportsWhatIsLeft) {
  TLogServer server;
  // An empty queue counts as flushed even when no consumer was ever started.
  EXPECT_TRUE(server.Flush(0));
  server.WriteLog("queued", 1, 10001);
  EXPECT_FALSE(server.Flush(0));
}

TEST_F(LogServerTest, EntriesQueuedBeforeTheStartAreStoredAndThePoolOnlyGrows) {
  TLogServer server;
  server.InitRecordPool();
  // The 200 entries beyond kLogPoolSize use up the pool, so the server has to make further records
  // instead of refusing or waiting.
  constexpr int kEntries = kLogPoolSize + 200;
  for (int i = 0; i < kEntries; ++i)
    EXPECT_EQ(server.WriteLog(QString::number(i), 6, 6), 1);
  EXPECT_EQ(server.PoolSize(), 0u);
  server.StartDiskSrvr();
  std::thread alarms([&server] {
    for (int i = 0; i < 100; ++i)
      server.WriteAlarmLog({"2026-03-04 05:06:07", 40001, "boss", QString::number(i), 7});
  });
  alarms.join();
  ASSERT_TRUE(server.Flush(60000));
  EXPECT_TRUE(server.FlushAlarms(60000));
  EXPECT_EQ(GetRecordCount("SELECT * FROM [Log] where LogType = 6"), kEntries);
  // Read right after Flush, so a record must be back in the pool before Flush reports success. The
  // 100 alarms do not change the number.
  EXPECT_EQ(server.PoolSize(), size_t(kEntries)) << "every record went back to the pool";
  server.Stop();
}
