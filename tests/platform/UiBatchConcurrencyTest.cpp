// Work added from many threads runs on the UI thread, every item once and each thread's in the
// order added, at one wake-up for all that waited.
#include "platform/UiBatch.h"

#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(UiBatchConcurrencyTest, ItemsFromManyThreadsRunOnTheUiThreadInFewBatches) {
  static UiBatch batch; // outlives its posted batches
  constexpr int kThreads = 4, kItems = 500;
  std::vector<std::vector<int>> ran(kThreads); // UI thread only
  std::atomic<int> offUiThread{0};
  QThread* const ui = QCoreApplication::instance()->thread();
  const std::uint64_t batchesBefore = batch.Batches();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kItems; ++i)
        ASSERT_TRUE(batch.Add([&, t, i] {
          if (QThread::currentThread() != ui)
            ++offUiThread;
          ran[size_t(t)].push_back(i);
        }));
    });
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_TRUE(ran[0].empty()) << "nothing runs before the UI thread gets to it";
  ASSERT_TRUE(WaitUntil([&] {
    for (const auto& items : ran)
      if (items.size() < size_t(kItems))
        return false;
    return true;
  }));
  EXPECT_EQ(offUiThread, 0);
  for (const auto& items : ran) {
    ASSERT_EQ(items.size(), size_t(kItems));
    for (int i = 0; i < kItems; ++i)
      ASSERT_EQ(items[size_t(i)], i);
  }
  // All were added before the UI thread ran any: one wake-up took them all.
  EXPECT_EQ(batch.Batches() - batchesBefore, 1u);

  ASSERT_TRUE(batch.Add([&] { ran[0].push_back(kItems); }));
  ASSERT_TRUE(WaitUntil([&] { return ran[0].size() == size_t(kItems) + 1; }))
      << "a later item gets a batch of its own";
}

} // namespace
