// The helpers on the application's connection from several threads at once, as the UI thread,
// the operation-log thread and the HTTP service use them; failures reach the sink on the thread
// that failed.
#include "foundation/DbHelpers.h"
#include "support/WaitUntil.h"

#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace {

// An encrypted database file with a Log table, as the application's connection.
std::shared_ptr<db::Connection> useLogDatabase(const QTemporaryDir& dir) {
  auto c = db::Connection::Open(dir.path() + "/SoftData.ini", "k", db::OpenMode::Create);
  if (!c || !c->Execute("create table Log (ID INTEGER PRIMARY KEY AUTOINCREMENT, DETAIL TEXT)"))
    return nullptr;
  SetAppConnection(c);
  return c;
}

} // namespace

TEST(DbHelpersConcurrency, WritersReaderAndFailuresTogether) {
  QTemporaryDir dir;
  ASSERT_TRUE(useLogDatabase(dir));
  std::mutex sinkMutex;
  std::set<std::thread::id> failedOn;
  int failures = 0;
  const DbErrorSink previous = SetDbErrorSink([&](const QString&) {
    std::lock_guard lock(sinkMutex);
    failedOn.insert(std::this_thread::get_id());
    ++failures;
  });

  constexpr int kRows = 150;
  std::atomic<bool> done{false};
  std::atomic<int> badKeys{0};
  auto writer = [&] {
    for (int i = 0; i < kRows; ++i)
      if (ExecuteInsert("Insert into Log(DETAIL) values(?)", {QString("row %1").arg(i)}) <= 0)
        ++badKeys;
  };
  std::thread reader([&] {
    while (!done)
      GetTableRowCount("Log");
  });
  std::thread failing([&] {
    for (int i = 0; i < 20; ++i)
      ExecuteSql("insert into Missing(x) values(1)");
  });
  const auto failingId = failing.get_id();
  std::thread w0(writer), w1(writer);
  w0.join();
  w1.join();
  failing.join();
  done = true;
  reader.join();

  EXPECT_EQ(badKeys, 0);
  EXPECT_EQ(GetTableRowCount("Log"), 2 * kRows);
  EXPECT_EQ(failures, 20);
  EXPECT_EQ(failedOn, std::set<std::thread::id>{failingId});
  SetDbErrorSink(previous);
  SetAppConnection(nullptr);
}

// The program's sink shows a modal box: an event loop in which timers write and other threads
// wait for the lock. A failure inside a caller's transaction reaches it only once the outermost
// transaction is over, so nothing stalls and nothing written meanwhile is undone with it.
TEST(DbHelpersConcurrency, AFailureInATransactionIsReportedAfterTheLockIsFree) {
  QTemporaryDir dir;
  const auto c = useLogDatabase(dir);
  ASSERT_TRUE(c);
  const auto rows = [](const char* detail) {
    return GetRecordCount("select * from Log where DETAIL = ?", {detail});
  };

  int reports = 0;
  bool otherWroteDuringReport = false;
  bool timerWrote = false;
  std::atomic<bool> otherWrote{false};
  std::thread other;
  const DbErrorSink previous = SetDbErrorSink([&](const QString&) {
    ++reports;
    other =
        std::thread([&] { otherWrote = ExecuteSql("insert into Log(DETAIL) values('other')"); });
    QTimer::singleShot(0,
                       [&] { timerWrote = ExecuteSql("insert into Log(DETAIL) values('timer')"); });
    otherWroteDuringReport = WaitUntil([&] { return otherWrote && timerWrote; }, 10000);
  });
  {
    db::Transaction outer(*c);
    ASSERT_TRUE(ExecuteSql("insert into Log(DETAIL) values('undone')"));
    {
      db::Transaction inner(*c);
      EXPECT_FALSE(ExecuteSql("insert into Missing(x) values(1)"));
    }
    EXPECT_EQ(reports, 0) << "reported while the transaction holds the lock";
  } // the caller gives up: its transaction is undone
  EXPECT_EQ(reports, 1);
  if (other.joinable())
    other.join();
  EXPECT_TRUE(otherWroteDuringReport) << "another thread stalled on the lock during the report";
  EXPECT_EQ(rows("undone"), 0);
  EXPECT_EQ(rows("timer"), 1) << "a write made during the report was undone with the transaction";
  EXPECT_EQ(rows("other"), 1);
  SetDbErrorSink(previous);
  SetAppConnection(nullptr);
}
