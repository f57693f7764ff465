// The helpers on the application's connection from several threads at once, as the UI thread,
// the operation-log thread and the HTTP service use them; failures reach the sink on the thread
// that failed.
#include "foundation/DbHelpers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

TEST(DbHelpersConcurrency, WritersReaderAndFailuresTogether) {
  QTemporaryDir dir;
  db::Error e;
  auto c = db::Connection::Open(dir.path() + "/c.db", "k", db::OpenMode::Create, &e);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->Execute("create table Log (ID INTEGER PRIMARY KEY AUTOINCREMENT, DETAIL TEXT)"));
  SetAppConnection(c);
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
