#include "foundation/Log.h"

#include "support/FakeClock.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(TLogConcurrency, EntriesOfEightWritersNeverInterleave) {
  constexpr int kThreads = 8;
  constexpr int kEntries = 300;
  FakeClock clock; // one second for the whole test
  QTemporaryDir tmp;
  TLog log;
  ASSERT_EQ(log.Open(tmp.path()), 1);

  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&log, t] {
      // Long enough that one entry takes more than one small write if it were split.
      const QString payload(200, QChar('a' + t));
      for (int i = 0; i < kEntries; ++i)
        log.Write(t, u"%d %s", i, payload);
    });
  // Re-opening within the same second names the same file and must lose none of its entries.
  std::thread reopener([&log, &tmp] {
    for (int i = 0; i < 50; ++i)
      EXPECT_EQ(log.Open(tmp.path()), 1);
  });
  for (auto& w : writers)
    w.join();
  reopener.join();

  QFile f(log.FilePath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  const QStringList entries = text.split("\r\n\r\n");
  ASSERT_EQ(entries.size(), kThreads * kEntries + 1);
  EXPECT_TRUE(entries.last().isEmpty());

  static const QRegularExpression entry(
      R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\](\d) (\d+) ([a-h])\3{199}$)");
  std::vector<int> next(kThreads, 0);
  for (qsizetype i = 0; i + 1 < entries.size(); ++i) {
    const auto m = entry.match(entries[i]);
    ASSERT_TRUE(m.hasMatch()) << entries[i].left(80).toStdString();
    const int thread = m.captured(1).toInt();
    ASSERT_EQ(m.captured(3)[0], QChar('a' + thread));
    EXPECT_EQ(m.captured(2).toInt(), next[thread]++) << "each writer's entries stay in order";
  }
  for (int count : next)
    EXPECT_EQ(count, kEntries);
}
