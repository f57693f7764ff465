/*
 * Checks that timers set on a TimerHost repeat, restart and stop by id. With a FakeClock, time
 * moves only through Advance, which makes the counts exact; the last test uses the system clock
 * and the event loop.
 */
#include "platform/TimerHost.h"
#include "support/FakeClock.h"
#include "support/WaitUntil.h"

#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {
// Notes the clock's time with each id before calling onFire, so a firing is recorded even if the
// handler kills its timer.
struct Host : TimerHost {
  std::vector<std::pair<std::int64_t, UINT_PTR>> fired;
  std::function<void(UINT_PTR)> onFire;
  void OnTimer(UINT_PTR id) override {
    fired.push_back({Clock::instance().tickMs(), id});
    if (onFire)
      onFire(id);
  }
};
} // namespace

TEST(TimerHost, TimersFireByIdUnderTheFakeClock) {
  FakeClock clock;
  Host host;
  host.SetTimer(108, 1000);
  host.SetTimer(110, 2000);
  host.SetTimer(111, 200);
  // The end of the span counts: 1000 ms fires at 1000 and 2000, 2000 ms once, and 200 ms ten
  // times.
  clock.Advance(2000);
  std::map<UINT_PTR, int> counts;
  for (auto& [t, id] : host.fired)
    ++counts[id];
  EXPECT_EQ(counts[108], 2);
  EXPECT_EQ(counts[110], 1);
  EXPECT_EQ(counts[111], 10);
  for (size_t i = 1; i < host.fired.size(); ++i)
    EXPECT_LE(host.fired[i - 1].first, host.fired[i].first) << "timers fire in time order";
}

TEST(TimerHost, KillAndResetById) {
  FakeClock clock;
  Host host;
  host.SetTimer(107, 30000);
  EXPECT_TRUE(host.KillTimer(107));
  EXPECT_FALSE(host.KillTimer(107));
  clock.Advance(60000);
  EXPECT_TRUE(host.fired.empty());

  host.SetTimer(113, 1000);
  clock.Advance(500);
  host.SetTimer(113, 1000); // setting a running id restarts it
  // Now at 1200 ms since the first setting: the original timer would have fired at 1000, but the
  // restarted one is due at 1500.
  clock.Advance(700);
  EXPECT_TRUE(host.fired.empty());
  clock.Advance(300);
  EXPECT_EQ(host.fired.size(), 1u);
  EXPECT_EQ(clock.RunningTimers(), 1u);
}

TEST(TimerHost, HandlerMayKillItsOwnTimerAndHostStopsAllOnDestruction) {
  FakeClock clock;
  {
    Host host;
    host.onFire = [&](UINT_PTR id) { host.KillTimer(id); };
    host.SetTimer(114, 1000);
    host.SetTimer(108, 1000);
    host.onFire = [&](UINT_PTR id) {
      if (id == 114)
        host.KillTimer(114);
    };
    clock.Advance(3000);
    EXPECT_EQ(std::count_if(host.fired.begin(), host.fired.end(), [](auto& f) { return f.second == 114; }), 1);
    // Timer 114 ended itself at its first firing, so only 108 is still running until the host is
    // destroyed.
    EXPECT_EQ(clock.RunningTimers(), 1u);
  }
  EXPECT_EQ(clock.RunningTimers(), 0u);
}

TEST(TimerHost, SystemClockTimersRunOnTheEventLoop) {
  Host host;
  host.SetTimer(5, 10);
  // Two firings show that the timer repeats.
  ASSERT_TRUE(WaitUntil([&] { return host.fired.size() >= 2; }));
  host.KillTimer(5);
  const size_t count = host.fired.size();
  QTest::qWait(50);
  EXPECT_EQ(host.fired.size(), count);
}
