#pragma once
// Thread helpers: the Windows calls that worker code is written with, and a stoppable worker.

#include "platform/WinEvent.h"
#include "platform/WinTypes.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <thread>
#include <utility>

void Sleep(DWORD ms);
// Milliseconds of the process clock, wrapping at 32 bits like the original.
DWORD GetTickCount();
DWORD GetCurrentThreadId();

// Names the calling thread (at most 15 bytes are kept) and arms the crash handler's stack for it.
void BeginProgramThread(const QByteArray& name);

// Starts body on a new thread of the program. Every thread the program starts comes from here
// (or from a WorkerThread), so that a fault on it, a stack overflow too, still leaves its report.
template <typename Body> std::thread StartProgramThread(QByteArray name, Body&& body) {
  return std::thread([name = std::move(name), body = std::forward<Body>(body)]() mutable {
    BeginProgramThread(name);
    body();
  });
}

// A worker thread with a stop request. The body polls StopRequested() or sleeps with WaitStop(),
// which returns true as soon as a stop is asked for. Stop() asks and joins; the destructor stops.
class WorkerThread {
public:
  WorkerThread() = default;
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts body on a new thread named name (at most 15 bytes are kept). False when running.
  bool Start(const QString& name, std::function<void()> body);
  void RequestStop() { stop_.Set(); }
  void Stop();
  bool IsRunning() const { return thread_.joinable(); }
  bool StopRequested() const { return stop_.IsSet(); }
  bool WaitStop(DWORD ms) { return stop_.Wait(ms) == WAIT_OBJECT_0; }

private:
  WinEvent stop_{true};
  std::thread thread_;
};
