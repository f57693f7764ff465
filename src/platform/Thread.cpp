#include "platform/Thread.h"

#include "platform/Clock.h"
#include "platform/CrashSignals.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

void Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

DWORD GetTickCount() { return DWORD(Clock::instance().tickMs()); }

DWORD GetCurrentThreadId() { return DWORD(::syscall(SYS_gettid)); }

void BeginProgramThread(const QByteArray& name) {
  pthread_setname_np(pthread_self(), name.left(15).constData());
  ArmCrashSignalsForThread();
}

WorkerThread::~WorkerThread() { Stop(); }

bool WorkerThread::Start(const QString& name, std::function<void()> body) {
  if (thread_.joinable())
    return false;
  stop_.Reset();
  thread_ = StartProgramThread(name.toUtf8(), std::move(body));
  return true;
}

void WorkerThread::Stop() {
  stop_.Set();
  if (!thread_.joinable())
    return;
  if (thread_.get_id() == std::this_thread::get_id())
    thread_.detach(); // a body that stops its own worker ends by itself
  else
    thread_.join();
}
