// The action server's worker: queued events pass the throttle by their own times and come back
// to the main window as owned copies, in order; the worker stops and joins, and starts again.
#include "events/ActionServer.h"
#include "events/DeviceEventMessages.h"
#include "platform/WindowMessages.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class AlarmTarget : public MessageTarget {
public:
  std::vector<ALARM_EVENT> accepted;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    EXPECT_EQ(message, WM_ALARM_ACTION);
    EXPECT_EQ(lParam, 0);
    if (const std::unique_ptr<ALARM_EVENT> event = TakeAlarmAction(wParam))
      accepted.push_back(*event);
    return 0;
  }
};

ALARM_EVENT Event(unsigned long id, int type, std::int64_t time, const QString& source = "s") {
  ALARM_EVENT e;
  e.GlobalID = id;
  e.AlarmType = type;
  e.time = time;
  e.SetSource(source);
  return e;
}

} // namespace

TEST(ActionServer, ABurstIsThrottledByTheEventsOwnTimes) {
  AlarmTarget main;
  ActionServer server;
  server.SetMainWindow(main.GetSafeHwnd());
  // Queued before the start: judged when the worker runs, by when they were built.
  server.Enqueue(Event(7, ALARM_MOTION_DETECT, 100, "first"));
  server.Enqueue(Event(7, ALARM_MOTION_DETECT, 109, "dropped"));
  server.Enqueue(Event(7, ALARM_VIDEO_LOST, 109, "other type"));
  server.Enqueue(Event(8, ALARM_MOTION_DETECT, 109, "other channel"));
  server.Enqueue(Event(7, ALARM_MOTION_DETECT, 110, "ten seconds on"));
  ASSERT_EQ(server.StartActionSrvr(), 1);
  EXPECT_TRUE(server.IsStarted());
  ASSERT_TRUE(WaitUntil([&] { return main.accepted.size() == 4; }));
  QStringList sources;
  for (const ALARM_EVENT& e : main.accepted)
    sources << e.Source;
  EXPECT_EQ(sources, QStringList({"first", "other type", "other channel", "ten seconds on"}));
  server.StopActionSrvr();
  EXPECT_FALSE(server.IsStarted());
}

// Enqueued from several threads at once; each key passes exactly once within its 10 s.
TEST(ActionServer, EventsFromManyThreadsPassOncePerKey) {
  AlarmTarget main;
  ActionServer server;
  server.SetMainWindow(main.GetSafeHwnd());
  ASSERT_EQ(server.StartActionSrvr(), 1);
  ASSERT_EQ(server.StartActionSrvr(), 1) << "a second start keeps the running worker";
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&server] {
      for (int i = 0; i < 200; ++i)
        server.Enqueue(Event(unsigned(i % 20), ALARM_MOTION_DETECT, 1000 + i / 20));
    });
  for (std::thread& t : threads)
    t.join();
  ASSERT_TRUE(WaitUntil([&] { return server.QueuedCount() == 0 && main.accepted.size() >= 20; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(main.accepted.size(), 20u);
  server.StopActionSrvr();
}

// Stopped, events wait in the queue; a new start passes them on. A window that is gone loses the
// event and its copy.
TEST(ActionServer, StopsJoinsAndStartsAgain) {
  ActionServer server;
  {
    AlarmTarget gone;
    server.SetMainWindow(gone.GetSafeHwnd());
  }
  ASSERT_EQ(server.StartActionSrvr(), 1);
  server.Enqueue(Event(1, ALARM_INPUT, 10));
  ASSERT_TRUE(WaitUntil([&] { return server.QueuedCount() == 0; }));
  server.StopActionSrvr();
  server.StopActionSrvr();

  AlarmTarget main;
  server.SetMainWindow(main.GetSafeHwnd());
  server.Enqueue(Event(1, ALARM_INPUT, 15)); // 5 s after the one lost: dropped
  server.Enqueue(Event(1, ALARM_INPUT, 20));
  QCoreApplication::processEvents();
  EXPECT_EQ(server.QueuedCount(), 2u) << "no worker, no post";
  ASSERT_EQ(server.StartActionSrvr(), 1);
  ASSERT_TRUE(WaitUntil([&] { return main.accepted.size() == 1; }));
  EXPECT_EQ(main.accepted[0].time, 20);
}
