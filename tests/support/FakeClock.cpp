#include "support/FakeClock.h"

FakeClock::FakeClock(QDateTime start) : start_(std::move(start)) { Clock::setInstance(this); }

FakeClock::~FakeClock() { Clock::setInstance(nullptr); }

Clock::TimerId FakeClock::startTimer(int intervalMs, std::function<void()> fn) {
  const TimerId id = next_++;
  timers_[id] = {std::max(intervalMs, 1), tick_.load() + std::max(intervalMs, 1), std::move(fn)};
  return id;
}

void FakeClock::stopTimer(TimerId id) { timers_.erase(id); }

void FakeClock::Advance(std::int64_t ms) {
  const std::int64_t end = tick_ + ms;
  for (;;) {
    // The earliest due timer; ties go to the one started first.
    auto due = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.due <= end && (due == timers_.end() || it->second.due < due->second.due))
        due = it;
    if (due == timers_.end())
      break;
    tick_ = due->second.due;
    due->second.due += due->second.interval;
    auto fn = due->second.fn; // the callback may stop or restart its own timer
    fn();
  }
  tick_ = end;
}
