/*
 * Windows-style events over condition variables. A waiter checks the events' flags under the
 * shared lock and, if it must sleep, lists its own condition with each event; Set raises the flag
 * and wakes the listed waiters, which check again. A single wait is a multi-event wait on one
 * event.
 */
#include "platform/WinEvent.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>

namespace {
// One lock for all events keeps multi-event waits simple; each waiter has its own condition.
std::mutex eventsMutex;

using WaiterList = std::vector<std::condition_variable*>;

// Registers a waiter with its events' lists for the length of a wait.
class WaitRegistration {
public:
  WaitRegistration(std::vector<WaiterList*> lists, std::condition_variable* cv)
      : lists_(std::move(lists)), cv_(cv) {
    for (WaiterList* list : lists_)
      list->push_back(cv_);
  }
  ~WaitRegistration() {
    // Removes one entry for each one added, so an event listed twice in a wait is also unlisted
    // correctly.
    for (WaiterList* list : lists_)
      list->erase(std::find(list->begin(), list->end(), cv_));
  }
  WaitRegistration(const WaitRegistration&) = delete;
  WaitRegistration& operator=(const WaitRegistration&) = delete;

private:
  const std::vector<WaiterList*> lists_;
  std::condition_variable* const cv_;
};
} // namespace

WinEvent::WinEvent(bool manualReset, bool initialState)
    : manualReset_(manualReset), signalled_(initialState) {}

void WinEvent::Set() {
  // Notified under the lock: a waiter's condition lives only as long as its registration.
  std::lock_guard lock(eventsMutex);
  // Every waiter is woken, but with an auto-reset event the first to take the lock may clear the
  // flag, and the others sleep on.
  signalled_ = true;
  for (std::condition_variable* waiter : waiters_)
    waiter->notify_one();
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
  std::condition_variable changed;
  // Declared after the lock and the condition, so it is destroyed first: the lists are cleaned
  // while the lock is held and the condition still exists.
  std::optional<WaitRegistration> registration;
  for (;;) {
    if (waitAll) {
      bool all = true;
      for (WinEvent* e : events)
        all = all && e->signalled_;
      // Auto-reset events are cleared only once all are set together; until then none is consumed.
      if (all) {
        for (WinEvent* e : events)
          if (!e->manualReset_)
            e->signalled_ = false;
        return WAIT_OBJECT_0;
      }
    } else {
      // The lowest index wins and only that event is reset: with events 1 and 2 set, the result is
      // WAIT_OBJECT_0 + 1 and event 2 stays set.
      for (size_t i = 0; i < events.size(); ++i) {
        if (events[i]->signalled_) {
          if (!events[i]->manualReset_)
            events[i]->signalled_ = false;
          return WAIT_OBJECT_0 + DWORD(i);
        }
      }
    }
    // Registered only when a wait is needed, and once for all rounds of the loop.
    if (!registration) {
      std::vector<WaiterList*> lists;
      for (WinEvent* e : events)
        lists.push_back(&e->waiters_);
      registration.emplace(std::move(lists), &changed);
    }
    // A wake-up proves nothing by itself, so the loop checks the flags again. With a time-out of 0
    // they have been checked once before this returns.
    if (timeoutMs == INFINITE)
      changed.wait(lock);
    else if (changed.wait_until(lock, deadline) == std::cv_status::timeout &&
             std::chrono::steady_clock::now() >= deadline)
      return WAIT_TIMEOUT;
  }
}
