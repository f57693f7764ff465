/*
 * Hands out either the installed clock or a SystemClock built on first use, and implements the
 * latter on steady_clock, QDateTime and QTimer. Running timers sit in a map from id to QTimer
 * under a mutex, which is how stopTimer finds them; ids count up from 1.
 */
#include "platform/Clock.h"

#include <QTimer>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>

#include <time.h>

namespace {
std::atomic<Clock*> installed{nullptr};
}

Clock& Clock::instance() {
  static SystemClock systemClock;
  Clock* clock = installed.load();
  return clock ? *clock : systemClock;
}

// Only the pointer is kept: the caller owns the clock and must keep it alive until another is
// installed.
void Clock::setInstance(Clock* clock) { installed.store(clock); }

struct SystemClock::Timers {
  std::mutex mutex;
  std::map<TimerId, QTimer*> timers;
  TimerId next = 1;
};

SystemClock::SystemClock() : timers_(new Timers) {}

// Timers die with the threads that own them; the process-wide clock only forgets them.
SystemClock::~SystemClock() { delete timers_; }

std::int64_t SystemClock::tickMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

Clock::TimerId SystemClock::startTimer(int intervalMs, std::function<void()> fn) {
  // Belongs to the calling thread and fires only while that thread runs an event loop.
  auto* timer = new QTimer;
  timer->setInterval(intervalMs);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, std::move(fn));
  timer->start();
  std::lock_guard lock(timers_->mutex);
  const TimerId id = timers_->next++;
  timers_->timers[id] = timer;
  return id;
}

void SystemClock::stopTimer(TimerId id) {
  QTimer* timer = nullptr;
  {
    std::lock_guard lock(timers_->mutex);
    auto it = timers_->timers.find(id);
    // An unknown id, or one stopped before, is ignored.
    if (it == timers_->timers.end())
      return;
    timer = it->second;
    timers_->timers.erase(it);
  }
  // The timer may be the one whose timeout is running right now.
  timer->stop();
  timer->deleteLater();
}

std::int64_t ThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}
