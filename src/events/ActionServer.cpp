/*
 * Passes alarm events from their callers to the main window through one worker thread. Enqueue
 * appends and wakes Run, which removes one event at a time, asks TAlarmThrottle and posts a heap
 * copy. Throttling and posting happen outside queueMutex_, so they do not hold up Enqueue.
 */
#include "events/ActionServer.h"

#include "events/DeviceEventMessages.h"
#include "foundation/DebugTrace.h"
#include "platform/WindowMessages.h"

#include <system_error>

bool TAlarmThrottle::Accept(const ALARM_EVENT& event) {
  const auto key = std::make_pair(event.GlobalID, event.AlarmType);
  const auto kept = kept_.find(key);
  // A dropped event leaves the kept time alone: after one accepted at 100, those at 105 and 109
  // are dropped and one at 110 passes, so a steady alarm still gets through.
  if (kept != kept_.end() && event.time - kept->second < kAlarmThrottleSeconds)
    return false;
  kept_[key] = event.time;
  return true;
}

ActionServer::~ActionServer() { StopActionSrvr(); }

ActionServer& ActionServer::Instance() {
  static ActionServer server;
  return server;
}

int ActionServer::StartActionSrvr() {
  std::lock_guard lock(threadMutex_);
  if (worker_.joinable())
    return 1;
  DebugTrace(u"ActionServer启动联动线程...\n");
  {
    std::lock_guard queueLock(queueMutex_);
    // Lets a stopped server start again, as the last stop left it true.
    quit_ = false;
  }
  try {
    worker_ = std::thread([this] { Run(); });
  } catch (const std::system_error& error) {
    DebugTrace(u"ActionServer::StartActionSrvr error %d\n", error.code().value());
    return 0;
  }
  started_ = true;
  return 1;
}

void ActionServer::StopActionSrvr() {
  std::lock_guard lock(threadMutex_);
  if (!worker_.joinable())
    return;
  {
    std::lock_guard queueLock(queueMutex_);
    // Set under the lock so that Run cannot check it, miss the change and then sleep through the
    // notify.
    quit_ = true;
  }
  queued_.notify_all();
  worker_.join();
  started_ = false;
}

int ActionServer::Enqueue(const ALARM_EVENT& event) {
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(event);
  }
  queued_.notify_one();
  return 1;
}

size_t ActionServer::QueuedCount() const {
  std::lock_guard lock(queueMutex_);
  return queue_.size();
}

void ActionServer::Run() {
  for (;;) {
    ALARM_EVENT event;
    {
      std::unique_lock lock(queueMutex_);
      queued_.wait(lock, [this] { return quit_ || !queue_.empty(); });
      if (quit_)
        break;
      event = std::move(queue_.front());
      queue_.pop_front();
    }
    if (!throttle_.Accept(event))
      continue; // dropped silently
    auto copy = std::make_unique<ALARM_EVENT>(std::move(event));
    // If the post fails, copy keeps ownership and frees the event.
    if (PostMessage(MainWindow(), WM_ALARM_ACTION, reinterpret_cast<WPARAM>(copy.get()), 0))
      copy.release(); // the receiver's now
  }
  DebugTrace(u"ActionServer.ActionThreadFunc Saft exit..\n");
}

std::unique_ptr<ALARM_EVENT> TakeAlarmAction(WPARAM wParam) {
  return std::unique_ptr<ALARM_EVENT>(reinterpret_cast<ALARM_EVENT*>(wParam));
}
