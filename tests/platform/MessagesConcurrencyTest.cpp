/*
 * Checks that messages reach their target by handle and on the UI thread, whichever thread they
 * come from. PostMessage queues and returns at once, so the test thread must process events before
 * anything arrives; SendMessage returns the handler's result and makes a worker wait for it.
 * Destroying a target invalidates its handle.
 */
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include "support/WaitUntil.h"

#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Keeps each message with the thread that handled it. The vector has no lock: handlers and checks
// share the UI thread. Doubling wParam gives a result that differs from the 0 of a failed send.
struct Recorder : MessageTarget {
  struct Entry {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    QThread* thread;
  };
  std::vector<Entry> received;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    received.push_back({message, wParam, lParam, QThread::currentThread()});
    return LRESULT(wParam * 2);
  }
};

} // namespace

TEST(WindowMessages, PostFromWorkerArrivesOnUiThreadInOrder) {
  Recorder target;
  const HWND hwnd = target.GetSafeHwnd();
  std::thread worker([hwnd] {
    for (WPARAM i = 0; i < 200; ++i)
      ASSERT_TRUE(PostMessage(hwnd, 2226, i, -LPARAM(i)));
  });
  // Joined before any event is processed, so all 200 posts are waiting and none has been
  // delivered.
  worker.join();
  EXPECT_TRUE(target.received.empty()) << "posting must not deliver synchronously";
  QCoreApplication::processEvents();
  ASSERT_EQ(target.received.size(), 200u);
  for (size_t i = 0; i < 200; ++i) {
    EXPECT_EQ(target.received[i].message, 2226u);
    EXPECT_EQ(target.received[i].wParam, i);
    EXPECT_EQ(target.received[i].lParam, -LPARAM(i));
    EXPECT_EQ(target.received[i].thread, QCoreApplication::instance()->thread());
  }
}

TEST(WindowMessages, PostToClosedOrUnknownTargetFails) {
  HWND closed;
  {
    Recorder target;
    closed = target.GetSafeHwnd();
    EXPECT_TRUE(IsWindow(closed));
  }
  EXPECT_FALSE(IsWindow(closed));
  EXPECT_FALSE(PostMessage(closed, 2025));
  EXPECT_FALSE(PostMessage(HWND(), 2025));
  EXPECT_FALSE(PostMessage(HWND(0x7FFFFFFF), 2025));
  // A live Recorder would answer 8 here.
  EXPECT_EQ(SendMessage(closed, 2025, 4), 0);
}

TEST(WindowMessages, PendingPostsDieWithTheirTarget) {
  auto* target = new Recorder;
  ASSERT_TRUE(PostMessage(target->GetSafeHwnd(), 1));
  delete target; // the queued event must not reach freed memory
  QCoreApplication::processEvents();
  SUCCEED();
}

TEST(WindowMessages, SendOnOwnThreadIsDirect) {
  Recorder target;
  EXPECT_EQ(SendMessage(target.GetSafeHwnd(), 2053, 21, 0), 42);
  ASSERT_EQ(target.received.size(), 1u);
  EXPECT_EQ(TargetFromHandle(target.GetSafeHwnd()), &target);
}

TEST(WindowMessages, SendFromWorkerBlocksUntilHandled) {
  Recorder target;
  const HWND hwnd = target.GetSafeHwnd();
  std::atomic<LRESULT> result{-1};
  std::thread worker([&] { result = SendMessage(hwnd, 2124, 50, 0); });
  // Waiting must come before the join: the worker is blocked until this thread handles the
  // message, so joining first would never end.
  ASSERT_TRUE(WaitUntil([&] { return result.load() == 100; }));
  worker.join();
  ASSERT_EQ(target.received.size(), 1u);
  EXPECT_EQ(target.received[0].thread, QCoreApplication::instance()->thread());
}

TEST(WindowMessages, SendFromWorkerReturnsWhenTargetCloses) {
  auto* target = new Recorder;
  const HWND hwnd = target->GetSafeHwnd();
  std::atomic<bool> done{false};
  std::atomic<LRESULT> result{-1};
  std::thread worker([&] {
    result = SendMessage(hwnd, 7, 1, 0);
    done = true;
  });
  // Close the target before the UI thread runs its event loop again.
  QTest::qWait(50);
  delete target;
  worker.join();
  EXPECT_TRUE(done);
  // Both outcomes are valid: 2 if the wait above delivered the message, 0 if the target was gone
  // first.
  EXPECT_TRUE(result == 0 || result == 2);
}
