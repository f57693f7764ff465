#include "platform/WinEvent.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
// One lock for all events keeps multi-event waits simple; waits are rare and short.
std::mutex eventsMutex;
std::condition_variable eventsChanged;
} // namespace

WinEvent::WinEvent(bool manualReset, bool initialState)
    : manualReset_(manualReset), signalled_(initialState) {}

void WinEvent::Set() {
  {
    std::lock_guard lock(eventsMutex);
    signalled_ = true;
  }
  eventsChanged.notify_all();
}

void WinEvent::Reset() {
  std::lock_guard lock(eventsMutex);
  signalled_ = false;
}

bool WinEvent::IsSet() const {
  std::lock_guard lock(eventsMutex);
  return signalled_;
}

DWORD WinEvent::Wait(DWORD timeoutMs) { return WaitForMultipleEvents({this}, false, timeoutMs); }

DWORD WaitForMultipleEvents(const std::vector<WinEvent*>& events, bool waitAll, DWORD timeoutMs) {
  if (events.empty())
    return WAIT_FAILED;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock lock(eventsMutex);
  for (;;) {
    if (waitAll) {
      bool all = true;
      for (WinEvent* e : events)
        all = all && e->signalled_;
      if (all) {
        for (WinEvent* e : events)
          if (!e->manualReset_)
            e->signalled_ = false;
        return WAIT_OBJECT_0;
      }
    } else {
      for (size_t i = 0; i < events.size(); ++i) {
        if (events[i]->signalled_) {
          if (!events[i]->manualReset_)
            events[i]->signalled_ = false;
          return WAIT_OBJECT_0 + DWORD(i);
        }
      }
    }
    if (timeoutMs == INFINITE)
      eventsChanged.wait(lock);
    else if (eventsChanged.wait_until(lock, deadline) == std::cv_status::timeout &&
             std::chrono::steady_clock::now() >= deadline)
      return WAIT_TIMEOUT;
  }
}
