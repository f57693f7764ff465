/*
 * Checks, with real threads and short time-outs, how events wake their waiters and how a worker
 * thread stops. The event tests signal from the test thread and judge after the joins; IsSet and
 * waits of zero length then show whether a wait consumed the signal. The worker test stops a loop
 * that is blocked in WaitStop.
 */
#include "platform/Thread.h"
#include "platform/WinEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(WinEvent, AutoResetReleasesExactlyOneWaiter) {
  WinEvent event(false);
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      if (event.Wait(2000) == WAIT_OBJECT_0)
        ++woken;
    });
  Sleep(50);
  event.Set();
  // The two threads that get no signal wait out their 2000 ms, so these joins take about two
  // seconds.
  for (auto& t : waiters)
    t.join();
  EXPECT_EQ(woken, 1);
  EXPECT_FALSE(event.IsSet());
}

TEST(WinEvent, ManualResetReleasesEveryWaiterUntilReset) {
  WinEvent event(true);
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      if (event.Wait(5000) == WAIT_OBJECT_0)
        ++woken;
    });
  Sleep(20);
  event.Set();
  for (auto& t : waiters)
    t.join();
  EXPECT_EQ(woken, 3);
  EXPECT_EQ(event.Wait(0), WAIT_OBJECT_0);
  event.Reset();
  EXPECT_EQ(event.Wait(10), WAIT_TIMEOUT);
}

TEST(WinEvent, WaitForMultipleWakesTheRightWaiter) {
  WinEvent quit(true), work(false), other(false);
  DWORD result = 0;
  std::thread waiter([&] { result = WaitForMultipleEvents({&quit, &work}, false, 5000); });
  other.Set(); // an event the waiter does not wait on changes nothing
  Sleep(20);
  work.Set();
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0 + 1);
  EXPECT_FALSE(work.IsSet()) << "the auto-reset event was consumed";
  EXPECT_TRUE(other.IsSet());

  work.Set();
  quit.Set();
  // Both events are set, quit at index 0 and work at index 1; only the reported one may be
  // consumed, so work stays set.
  EXPECT_EQ(WaitForMultipleEvents({&quit, &work}, false, 0), WAIT_OBJECT_0) << "lowest index wins";
  EXPECT_TRUE(work.IsSet());
}

TEST(WinEvent, WaitAllConsumesOnlyWhenAllAreSet) {
  WinEvent a(false), b(false);
  a.Set();
  EXPECT_EQ(WaitForMultipleEvents({&a, &b}, true, 20), WAIT_TIMEOUT);
  EXPECT_TRUE(a.IsSet());
  b.Set();
  EXPECT_EQ(WaitForMultipleEvents({&a, &b}, true, 0), WAIT_OBJECT_0);
  EXPECT_FALSE(a.IsSet());
  EXPECT_FALSE(b.IsSet());
}

TEST(WorkerThread, StopsPromptlyWhileSleeping) {
  WorkerThread worker;
  std::atomic<int> loops{0};
  ASSERT_TRUE(worker.Start("test-worker", [&] {
    while (!worker.WaitStop(10000))
      ++loops;
  }));
  EXPECT_FALSE(worker.Start("again", [] {}));
  const DWORD before = GetTickCount();
  worker.Stop();
  // The loop waits 10000 ms at a time, so a stop within 5000 ms must have interrupted it. The
  // unsigned difference stays right when the tick count wraps.
  EXPECT_LT(GetTickCount() - before, 5000u);
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_EQ(loops, 0);
}
