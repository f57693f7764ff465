// The decode pool runs each channel's frames in order, channels side by side, drops the oldest
// waiting frame of a channel that falls behind, and stops a channel's work when it is closed.
#include "adapters/DecodePool.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <vector>

namespace {

// Eight strands share four threads, so strands have to take turns on them. Each task appends its
// number to its own strand's vector without a lock, which is sound only if the pool never runs two
// tasks of one strand at once.
TEST(DecodePoolTest, EachStrandRunsInOrderWhileStrandsShareTheThreads) {
  DecodePool pool(4);
  constexpr int kStrands = 8, kTasks = 2000;
  std::vector<std::shared_ptr<DecodePool::Strand>> strands;
  std::vector<std::vector<int>> seen(kStrands);
  // Counts the tasks in progress per strand. fetch_add returns the value before the addition, so
  // anything but 0 means another task of the same strand was still running.
  std::atomic<int> inside[kStrands] = {};
  std::atomic<int> overlaps{0}, done{0};
  // The limit equals the number of tasks a strand gets, so nothing is dropped even if no task runs
  // before the last post.
  for (int s = 0; s < kStrands; ++s)
    strands.push_back(pool.NewStrand(kTasks));
  std::vector<std::thread> posters;
  for (int s = 0; s < kStrands; ++s)
    posters.emplace_back([&, s] {
      for (int n = 0; n < kTasks; ++n)
        strands[size_t(s)]->Post([&, s, n] {
          if (inside[s].fetch_add(1) != 0)
            ++overlaps;
          seen[size_t(s)].push_back(n); // one task of a strand at a time
          inside[s].fetch_sub(1);
          // Counted last in the task: once done reaches 8 * 2000 = 16000, every push_back is over
          // and the test may read the vectors.
          ++done;
        });
    });
  for (std::thread& t : posters)
    t.join();
  ASSERT_TRUE(WaitUntil([&] { return done == kStrands * kTasks; }));
  EXPECT_EQ(overlaps, 0);
  for (int s = 0; s < kStrands; ++s) {
    ASSERT_EQ(seen[size_t(s)].size(), size_t(kTasks));
    for (int n = 0; n < kTasks; ++n)
      ASSERT_EQ(seen[size_t(s)][size_t(n)], n) << "strand " << s;
    EXPECT_EQ(strands[size_t(s)]->Dropped(), 0u);
    strands[size_t(s)]->Close();
  }
}

TEST(DecodePoolTest, AStrandBehindDropsItsOldestWaitingTasksAndCountsThem) {
  DecodePool pool(2);
  auto slow = pool.NewStrand(4);
  auto other = pool.NewStrand(4);
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  std::mutex mutex;
  std::vector<int> ran;
  std::atomic<bool> started{false};
  slow->Post([&] {
    started = true;
    open.wait();
  });
  // The blocked task must be running, not waiting, before the ten posts, or it would take up one
  // of the four waiting places and change the numbers below.
  ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
  for (int n = 1; n <= 10; ++n)
    slow->Post([&, n] {
      std::lock_guard lock(mutex);
      ran.push_back(n);
    });
  // Tasks 1 to 4 fill the queue, then each of 5 to 10 pushes out the oldest one, so 1 to 6 are
  // lost.
  EXPECT_EQ(slow->Dropped(), 6u);
  std::atomic<bool> otherRan{false};
  other->Post([&] { otherRan = true; });
  EXPECT_TRUE(WaitUntil([&] { return otherRan.load(); })) << "another channel is not held up";
  gate.set_value();
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(mutex);
    return ran.size() == 4;
  }));
  EXPECT_EQ(ran, (std::vector<int>{7, 8, 9, 10})) << "the newest frames, in order";
  slow->Close();
  other->Close();
}

TEST(DecodePoolTest, ClosingWaitsForTheRunningTaskAndDropsTheRest) {
  DecodePool pool(1);
  auto strand = pool.NewStrand(8);
  std::atomic<bool> started{false}, finished{false};
  std::atomic<int> later{0};
  strand->Post([&] {
    started = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // work in progress, not a wait
    finished = true;
  });
  for (int n = 0; n < 5; ++n)
    strand->Post([&] { ++later; });
  // Without this wait Close could come before the first task has started, and finished would stay
  // false.
  ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
  strand->Close();
  EXPECT_TRUE(finished) << "Close returned only after the running task";
  strand->Post([&] { ++later; });
  // The pool has a single thread, so a probe that has run shows the thread is free again after the
  // closed strand, and later is read only then.
  auto probe = pool.NewStrand(1);
  std::atomic<bool> probed{false};
  probe->Post([&] { probed = true; });
  ASSERT_TRUE(WaitUntil([&] { return probed.load(); }));
  EXPECT_EQ(later, 0) << "nothing ran after the close";
  probe->Close();
}

TEST(DecodePoolTest, ThePoolHasAThreadForEachCpuTheProcessMayUse) {
  EXPECT_GE(DecodePool::UsableCpus(), 1);
  EXPECT_EQ(DecodePool::Instance().ThreadCount(), DecodePool::UsableCpus());
}

} // namespace
