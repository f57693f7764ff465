/*
 * Maps window timer ids to timers of the process Clock. The callbacks hold this, so the destructor
 * stops whatever still runs.
 */
#include "platform/TimerHost.h"

TimerHost::~TimerHost() {
  for (const auto& [id, running] : timers_)
    running.clock->stopTimer(running.timer);
}

UINT_PTR TimerHost::SetTimer(UINT_PTR id, UINT elapseMs) {
  // Overwriting the entry without this would leave the old timer running with no way to stop it.
  KillTimer(id);
  Clock& clock = Clock::instance();
  timers_[id] = {&clock, clock.startTimer(int(elapseMs), [this, id] { OnTimer(id); })};
  return id;
}

BOOL TimerHost::KillTimer(UINT_PTR id) {
  auto it = timers_.find(id);
  if (it == timers_.end())
    return FALSE;
  it->second.clock->stopTimer(it->second.timer);
  timers_.erase(it);
  return TRUE;
}
