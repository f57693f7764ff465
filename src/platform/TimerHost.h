#pragma once
// Timers by id for a window: SetTimer / KillTimer / OnTimer(id), on the process clock.
// Setting an id that runs already restarts it with the new period. All timers stop with the host.

#include "platform/Clock.h"
#include "platform/WinTypes.h"

#include <map>

class TimerHost {
public:
  TimerHost() = default;
  virtual ~TimerHost();
  TimerHost(const TimerHost&) = delete;
  TimerHost& operator=(const TimerHost&) = delete;

  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
  BOOL KillTimer(UINT_PTR id);
  bool HasTimer(UINT_PTR id) const { return timers_.count(id) != 0; }

  virtual void OnTimer(UINT_PTR id) = 0;

private:
  struct Running {
    Clock* clock;
    Clock::TimerId timer;
  };
  std::map<UINT_PTR, Running> timers_;
};
