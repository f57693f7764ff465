#pragma once
// The worker of a batch page: sends one camera command to each camera of a run in turn, on a
// thread of its own, and posts each result to the page, addressed by the camera's position in the
// run, then the end of the run. It only reads its copy of the logins; the page's widgets are
// touched by the page alone, when the messages arrive.
//
// A stop is seen between cameras: before the next request (StopCheck::BeforeSend), or after the
// request in flight, whose result is then not posted (StopCheck::AfterSend).

#include "devadmin/CameraCommands.h"
#include "platform/WinTypes.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

// wParam: position of the camera in the run; lParam: result of the command.
inline constexpr UINT WM_BATCH_DEVICE_DONE = 2126;
// Once, when the worker ends; both parameters 0.
inline constexpr UINT WM_BATCH_RUN_DONE = 2127;

class CBatchWorker {
public:
  using Command = std::function<int(const CAMERA_LOGIN&)>;
  enum class StopCheck { BeforeSend, AfterSend };

  CBatchWorker() = default;
  ~CBatchWorker() { Stop(); }
  CBatchWorker(const CBatchWorker&) = delete;
  CBatchWorker& operator=(const CBatchWorker&) = delete;

  // Starts a run unless one is running; false when nothing was started.
  bool Start(HWND page, std::vector<CAMERA_LOGIN> cameras, Command command, StopCheck check);
  // Raises the stop flag and waits for the worker (the request in flight finishes first).
  void Stop();
  // Raises the stop flag without waiting (only while running).
  void RaiseStop();
  bool IsRunning() const { return m_thread.joinable(); }

private:
  void Run(HWND page, std::vector<CAMERA_LOGIN> cameras, Command command, StopCheck check);

  std::thread m_thread;
  std::atomic<bool> m_stop{false};
};
