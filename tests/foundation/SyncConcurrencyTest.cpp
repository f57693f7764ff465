/*
 * Exercises the mutex, its guard, the scoped lock, the critical section and the locked string
 * list. Since the mutex and the critical section are recursive, the owning thread cannot find out
 * by trying whether they are held; the tests therefore start short-lived threads that try from
 * outside and are joined before their results are read.
 */
#include "foundation/LockedStringList.h"
#include "foundation/Mutex.h"
#include "foundation/VornSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
// True when another thread can take the mutex right now.
bool takenByOtherThread(TMutex& m) {
  DWORD rc = WAIT_FAILED;
  // The wait of 0 ms never blocks. The release has to happen in this same thread, as only the
  // owner may release.
  std::thread([&] {
    rc = WaitForMutex(m.Handle(), 0);
    if (rc == WAIT_OBJECT_0 || rc == WAIT_ABANDONED)
      ReleaseMutexHandle(m.Handle());
  }).join();
  return rc == WAIT_OBJECT_0 || rc == WAIT_ABANDONED;
}

// Does no locking; it counts, so a test can see how many levels the scoped lock has really passed
// on.
struct CountingLock : CVORNSyncObject {
  int depth = 0;
  bool Lock(DWORD) override { return ++depth, true; }
  bool Unlock() override { return --depth, true; }
};
} // namespace

TEST(TMutex, RecursiveForItsOwner) {
  TMutex m;
  ASSERT_TRUE(m.Lock());
  ASSERT_TRUE(m.Lock());
  m.Unlock();
  EXPECT_FALSE(takenByOtherThread(m)) << "still held once";
  m.Unlock();
  EXPECT_TRUE(takenByOtherThread(m));
}

TEST(TMutex, ThreadEndingWhileHoldingLeavesItAcquirable) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer does not model robust mutexes taken over from a dead owner";
#endif
  TMutex m;
  std::thread([&] { ASSERT_TRUE(m.Lock()); }).join();
  EXPECT_TRUE(m.Lock());
  m.Unlock();
  DWORD rc = WAIT_FAILED;
  // The lock and unlock above have cleared the abandoned state, so this wait reports a plain
  // success. The thread then ends without releasing, which sets up the abandoned wait of the next
  // one.
  std::thread([&] { rc = WaitForMutex(m.Handle(), 0); }).join();
  EXPECT_EQ(rc, WAIT_OBJECT_0);
  std::thread([&] { EXPECT_TRUE(IsWaitAbandoned(WaitForMutex(m.Handle(), 1000))); }).join();
}

TEST(TMutex, GuardReleasesOnScopeExitAndNullGuardDoesNothing) {
  TMutex m;
  {
    TMutexGuard guard(&m);
    EXPECT_FALSE(takenByOtherThread(m));
  }
  EXPECT_TRUE(takenByOtherThread(m));
  try {
    TMutexGuard guard(&m);
    // Leaving through an exception must release as well, since unwinding runs the guard's
    // destructor.
    throw 1;
  } catch (int) {
  }
  EXPECT_TRUE(takenByOtherThread(m));
  { TMutexGuard nothing(nullptr); }
  EXPECT_FALSE(ReleaseMutexHandle(m.Handle())) << "release by a non-owner fails without effect";
}

TEST(TMutex, WaitTimesOutWhileAnotherThreadHoldsIt) {
  TMutex m;
  ASSERT_TRUE(m.Lock());
  // Runs in a second thread because the owner's own wait would succeed at once.
  std::thread([&] { EXPECT_EQ(WaitForMutex(m.Handle(), 20), WAIT_TIMEOUT); }).join();
  m.Unlock();
  EXPECT_EQ(WaitForMutex(nullptr, 0), WAIT_FAILED);
}

TEST(TMutex, SerialisesManyThreads) {
  TMutex m;
  // A plain int on purpose: without mutual exclusion, increments could be lost and the total fall
  // short of 4 x 5000.
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        TMutexGuard guard(&m);
        ++counter;
      }
    });
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(counter, 20000);
}

TEST(CScopedLock, CountsLevelsAndReleasesOnScopeExit) {
  CountingLock lock;
  {
    CScopedLock scoped(&lock);
    EXPECT_EQ(lock.depth, 1);
    scoped.Lock();
    EXPECT_EQ(scoped.LockCount(), 2);
    scoped.Unlock();
    scoped.Unlock();
    scoped.Unlock(); // at a count of 0 nothing happens
    EXPECT_EQ(lock.depth, 0);
    // These two levels are left open for the destructor, which must undo both and not just one.
    scoped.Lock();
    scoped.Lock();
  }
  EXPECT_EQ(lock.depth, 0) << "every level is released";

  CScopedLock none(nullptr);
  none.Lock();
  none.Unlock();
  EXPECT_EQ(none.LockCount(), 0);
}

TEST(CVORNCriticalSection, RecursiveAndExclusive) {
  CVORNCriticalSection cs;
  std::atomic<bool> inside{false};
  {
    CScopedLock outer(&cs);
    CScopedLock inner(&cs);
    std::thread t([&] {
      CScopedLock other(&cs);
      inside = true;
    });
    // Gives the thread time to reach the lock. If it starts late the check merely proves less; it
    // cannot fail for that reason.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(inside);
    // Both levels must be released before the join, or this thread would wait for one that waits
    // for the lock. The scoped locks then stand at 0, so their destructors release nothing more.
    inner.Unlock();
    outer.Unlock();
    t.join();
  }
  EXPECT_TRUE(inside);
}

TEST(TLockedStringList, CyclesAndNeverReadsPastTheEnd) {
  TLockedStringList list;
  std::string s;
  EXPECT_FALSE(list.NextCyclic(&s));
  EXPECT_FALSE(list.GetCurrent(&s));
  for (const char* item : {"a", "b", "c"})
    list.Add(item);
  std::string got;
  // Five steps through three items wrap once and leave the position on "b", from where Next
  // reaches "c" and then refuses, as it does not wrap.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(list.NextCyclic(&s));
    got += s;
  }
  EXPECT_EQ(got, "abcab");
  ASSERT_TRUE(list.Next(&s));
  EXPECT_EQ(s, "c");
  EXPECT_FALSE(list.Next(&s)) << "at the end";
  // Unlike Next, this steps off the last item, leaving no current one until Reset and another step
  // lead to "a".
  list.TakeNext();
  EXPECT_FALSE(list.HasCurrent());
  list.Reset();
  list.TakeNext();
  EXPECT_TRUE(list.HasCurrent());
  ASSERT_TRUE(list.GetCurrent(&s));
  EXPECT_EQ(s, "a");

  list.Remove("b");
  EXPECT_FALSE(list.Contains("b"));
  EXPECT_EQ(list.Count(), 2);
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
}
