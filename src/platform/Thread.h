#pragma once
// Thread helpers: the Windows calls that worker code is written with, and a stoppable worker.

#include "platform/WinEvent.h"
#include "platform/WinTypes.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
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

// A program thread with a stack of a chosen size (0: the system's default), for threads that
// exist by the thousand and need little stack. Joinable like std::thread; the destructor joins.
class ProgramThread {
public:
  ProgramThread() = default;
  ~ProgramThread();
  ProgramThread(const ProgramThread&) = delete;
  ProgramThread& operator=(const ProgramThread&) = delete;

  // False when it runs already or the system refuses the thread.
  bool Start(const QByteArray& name, std::size_t stackBytes, std::function<void()> body);
  bool joinable() const { return started_; }
  bool IsCurrent() const;
  void join();
  void detach();

private:
  unsigned long handle_ = 0; // pthread_t
  bool started_ = false;
};

// A worker thread with a stop request. The body polls StopRequested() or sleeps with WaitStop(),
// which returns true as soon as a stop is asked for. Stop() asks and joins; the destructor stops.
class WorkerThread {
public:
  WorkerThread() = default;
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts body on a new thread named name (at most 15 bytes are kept), with a stack of
  // stackBytes (0: the system's default). False when running.
  bool Start(const QString& name, std::function<void()> body, std::size_t stackBytes = 0);
  void RequestStop() { stop_.Set(); }
  void Stop();
  bool IsRunning() const { return thread_.joinable(); }
  bool StopRequested() const { return stop_.IsSet(); }
  bool WaitStop(DWORD ms) { return stop_.Wait(ms) == WAIT_OBJECT_0; }
  // Set when a stop is requested, for a wait on more than one event.
  WinEvent* StopEvent() { return &stop_; }

private:
  WinEvent stop_{true};
  ProgramThread thread_;
};
