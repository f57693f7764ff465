// One connection shared by two writing threads and a reading one, as the UI thread, the
// operation-log thread and the HTTP service share the application's connection.
#include "platform/DbConnection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

// Both writers insert through the same connection while the reader keeps listing the table.
// Threads count their failures in an atomic, and the test judges the sum after joining them.
TEST(DbConcurrency, TwoWritersAndAReaderShareOneConnection) {
  QTemporaryDir dir;
  db::Error e;
  auto conn = db::Connection::Open(dir.path() + "/c.db", "k", db::OpenMode::Create, &e);
  ASSERT_TRUE(conn) << e.message.toStdString();
  ASSERT_TRUE(conn->Execute("create table Log (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                            "Writer INTEGER, Seq INTEGER, DETAIL TEXT)"));
  constexpr int kRows = 200;
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  // One list for each writer, so neither needs a lock; they are read only after the joins.
  std::vector<qint64> keys[2];

  auto writer = [&](int w) {
    for (int i = 0; i < kRows; ++i) {
      qint64 key = 0;
      if (!conn->Insert("Insert into Log(Writer,Seq,DETAIL) values(?,?,?)",
                        {w, i, QString("writer %1 row %2").arg(w).arg(i)}, &key))
        ++failures;
      keys[w].push_back(key);
    }
  };
  std::thread reader([&] {
    // Rows are only ever added, so a later listing with fewer rows than the one before is a
    // failure.
    qsizetype last = 0;
    while (!done) {
      db::Recordset rs = conn->Query("SELECT * FROM [Log] order by ID asc");
      if (!rs.IsOpen() || rs.RecordCount() < last)
        ++failures;
      last = rs.RecordCount();
      qint64 previous = 0;
      for (; !rs.IsEOF(); rs.MoveNext()) {
        const qint64 id = rs.Field("ID").toLongLong();
        // Keys start above 0 and the query sorts by them, so each must exceed its predecessor. An
        // unreadable ID converts to 0 and is counted too.
        if (id <= previous)
          ++failures;
        previous = id;
      }
    }
  });
  std::thread w0(writer, 0);
  std::thread w1(writer, 1);
  w0.join();
  w1.join();
  // Set only after both writers have ended, so the reader overlaps them for their whole run and
  // its loop can finish.
  done = true;
  reader.join();

  EXPECT_EQ(failures, 0);
  std::set<qint64> all(keys[0].begin(), keys[0].end());
  all.insert(keys[1].begin(), keys[1].end());
  // A key handed to both writers would collapse in the set and leave fewer than 2 * 200 = 400.
  EXPECT_EQ(all.size(), size_t(2 * kRows)) << "every insert got a key of its own";
  EXPECT_EQ(conn->Query("select * from Log").RecordCount(), 2 * kRows);
}
