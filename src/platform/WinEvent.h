#pragma once
// Manual- and auto-reset events, and waits on one or several of them.
//
// A manual-reset event stays signalled until Reset and releases every waiter; an auto-reset event
// releases exactly one waiter and turns unsignalled again. Waits return WAIT_OBJECT_0 + index of
// the event that released them, or WAIT_TIMEOUT. Timeouts are real time (INFINITE waits forever).

#include "platform/WinTypes.h"

#include <condition_variable>
#include <initializer_list>
#include <vector>

class WinEvent {
public:
  explicit WinEvent(bool manualReset, bool initialState = false);
  WinEvent(const WinEvent&) = delete;
  WinEvent& operator=(const WinEvent&) = delete;

  void Set();
  void Reset();
  // WAIT_OBJECT_0 when the event released the caller, WAIT_TIMEOUT otherwise.
  DWORD Wait(DWORD timeoutMs = INFINITE);
  bool IsSet() const;

private:
  friend DWORD WaitForMultipleEvents(const std::vector<WinEvent*>&, bool, DWORD);
  const bool manualReset_;
  bool signalled_;
  // Only the threads that wait on this event wake when it is set, not every waiter of the process.
  std::vector<std::condition_variable*> waiters_;
};

// Waits until one (waitAll false: the lowest index among the signalled ones wins) or all of the
// events are signalled. With waitAll, auto-reset events are consumed together, only when all are
// set.
DWORD WaitForMultipleEvents(const std::vector<WinEvent*>& events, bool waitAll, DWORD timeoutMs);
