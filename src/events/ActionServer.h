#pragma once
// ActionServer: the one alarm-event queue of the process. The user-interface thread enqueues the
// events it builds from alarm messages; the server's worker lets an event through only when the
// last accepted one of the same channel and alarm type is at least 10 s older (by the events' own
// times, so a burst is judged by when it was built) and posts each accepted event to the main
// window as WM_ALARM_ACTION, wParam an owned copy (TakeAlarmAction). The worker never touches a
// window or a device object.
//
// The queue is guarded by its lock, held only for the append and the removal; the throttle
// belongs to the worker alone. StopActionSrvr ends and joins the worker; the destructor stops it.

#include "events/AlarmEvent.h"
#include "platform/WinTypes.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

inline constexpr std::int64_t kAlarmThrottleSeconds = 10;

// The last accepted event time of each (GlobalID, alarm type).
class TAlarmThrottle {
public:
  // True when the event passes: no kept event of its key, or one at least 10 s older, which it
  // then replaces. A newer, equal or less than 10 s older kept time drops it.
  bool Accept(const ALARM_EVENT& event);
  size_t Keys() const { return kept_.size(); }

private:
  std::map<std::pair<unsigned long, int>, std::int64_t> kept_;
};

class ActionServer {
public:
  ActionServer() = default;
  ~ActionServer();
  ActionServer(const ActionServer&) = delete;
  ActionServer& operator=(const ActionServer&) = delete;

  static ActionServer& Instance();

  // The target of the posts, stored before the start.
  void SetMainWindow(HWND window) { mainWindow_.store(window.value()); }
  HWND MainWindow() const { return HWND(mainWindow_.load()); }
  // Starts the worker; 1 when it runs (or ran already), 0 when it could not be started (traced).
  int StartActionSrvr();
  // Ends the worker after the event it handles and joins it; queued events stay queued.
  void StopActionSrvr();
  bool IsStarted() const { return started_.load(); }
  // Copies the event into the queue and wakes the worker; 1.
  int Enqueue(const ALARM_EVENT& event);
  size_t QueuedCount() const;

private:
  void Run();

  std::atomic<std::uintptr_t> mainWindow_{0};
  std::atomic<bool> started_{false};
  mutable std::mutex queueMutex_; // guards queue_ and quit_
  std::condition_variable queued_;
  std::deque<ALARM_EVENT> queue_;
  bool quit_ = false;
  TAlarmThrottle throttle_; // the worker's
  std::mutex threadMutex_;  // guards the start and the stop
  std::thread worker_;
};

// The receiver's side of WM_ALARM_ACTION: the event the message carries, now the caller's.
std::unique_ptr<ALARM_EVENT> TakeAlarmAction(WPARAM wParam);
