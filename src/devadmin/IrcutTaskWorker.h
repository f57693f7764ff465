#pragma once
// The worker of the IR-cut timing task: started by the main frame with the mode that is due, it
// waits a moment, asks the frame for the online cameras (WM_BUILD_IRCUT_LIST, answered on the
// user-interface thread by BuildIrcutList), then reads each camera's mode and sets the wanted one
// where it differs (TrackTrcutExec). At most one worker runs at a time; the owner's destruction
// stops it and waits for it.

#include "devadmin/CameraCommands.h"
#include "events/DeviceEventMessages.h"
#include "platform/WinTypes.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class CIrcutTaskWorker {
public:
  static constexpr int kStartDelayMs = 5000;

  CIrcutTaskWorker() = default;
  ~CIrcutTaskWorker() { Stop(); }
  CIrcutTaskWorker(const CIrcutTaskWorker&) = delete;
  CIrcutTaskWorker& operator=(const CIrcutTaskWorker&) = delete;

  // 1 when a worker was started for the mode; 0 while one runs.
  int StartIrcutTask(int mode, HWND frame);
  // On the user-interface thread: the online cameras of the device cache become the worker's
  // list, and the worker goes on (also with an empty list).
  void BuildIrcutList();
  // Stops the worker and waits for it (the request in flight finishes first).
  void Stop();
  bool IsRunning() const { return m_running; }

  // Tests wait less than the five seconds the cameras are given after a switch of the day.
  void SetStartDelayMs(int ms) { m_startDelayMs = ms; }

private:
  void Run(HWND frame);

  int m_startDelayMs = kStartDelayMs;
  int m_mode = 0;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_listReady = false; // the manual-reset event
  std::vector<CAMERA_LOGIN> m_cameras;
};

// The pass over the cameras, while stop is not raised: a camera whose read succeeds and reports
// another mode gets the wanted one; a camera whose read fails is left alone. Returns 1.
int TrackTrcutExec(const std::vector<CAMERA_LOGIN>& cameras, int mode,
                   const std::atomic<bool>& stop);
// The trace format of a set command's result (host, mode); null for a code without one.
const char16_t* IrcutSetTrace(int result);
