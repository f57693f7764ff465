#pragma once
// The one clock of the system: monotonic ticks, local wall time and repeating timers.
//
// Everything time-driven asks Clock::instance(), so a test can install its own clock and move
// time forward without sleeping. The system clock runs timers on QTimer, on the thread that
// started them (the UI thread for every window timer).

#include <QDateTime>

#include <cstdint>
#include <functional>

class Clock {
public:
  using TimerId = std::uint64_t;

  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; never goes back.
  virtual std::int64_t tickMs() const = 0;
  virtual QDateTime now() const = 0;
  // A repeating timer that calls fn every intervalMs until stopped. Returns a non-zero id.
  virtual TimerId startTimer(int intervalMs, std::function<void()> fn) = 0;
  virtual void stopTimer(TimerId id) = 0;

  static Clock& instance();
  // Installs a clock for the whole process; nullptr restores the system clock.
  static void setInstance(Clock* clock);
};

class SystemClock : public Clock {
public:
  SystemClock();
  ~SystemClock() override;
  std::int64_t tickMs() const override;
  QDateTime now() const override;
  TimerId startTimer(int intervalMs, std::function<void()> fn) override;
  void stopTimer(TimerId id) override;

private:
  struct Timers;
  Timers* timers_;
};

// CPU time the calling thread has used, ns: what a piece of work costs, however busy the machine
// (not a clock of the system's time).
std::int64_t ThreadCpuNs();
