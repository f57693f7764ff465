#pragma once
// A clock that stands still until a test moves it. Installed for the object's life; Advance fires
// every timer that falls due, in time order, as often as it falls due.

#include "platform/Clock.h"

#include <atomic>
#include <map>

class FakeClock : public Clock {
public:
  explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(8, 0)));
  ~FakeClock() override;

  std::int64_t tickMs() const override { return tick_; }
  QDateTime now() const override { return start_.addMSecs(tick_.load()); }
  TimerId startTimer(int intervalMs, std::function<void()> fn) override;
  void stopTimer(TimerId id) override;

  void Advance(std::int64_t ms);
  size_t RunningTimers() const { return timers_.size(); }

private:
  struct Timer {
    int interval;
    std::int64_t due;
    std::function<void()> fn;
  };
  QDateTime start_;
  std::atomic<std::int64_t> tick_ = 0; // workers read the clock too
  TimerId next_ = 1;
  std::map<TimerId, Timer> timers_;
};
