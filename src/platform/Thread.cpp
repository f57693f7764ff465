/*
 * Starts named threads with crash signals armed, and builds the stoppable worker on top of them.
 * ProgramThread::Start passes the name and body on the heap to RunProgramThread, which prepares
 * the thread before running the body. WorkerThread adds an event that its body watches, so
 * stopping means setting the event and then waiting for the body to return.
 */
#include "platform/Thread.h"

#include "platform/Clock.h"
#include "platform/CrashSignals.h"

#include <limits.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

void Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Follows the process Clock, while Sleep above waits in real time.
DWORD GetTickCount() { return DWORD(Clock::instance().tickMs()); }

DWORD GetCurrentThreadId() { return DWORD(::syscall(SYS_gettid)); }

void BeginProgramThread(const QByteArray& name) {
  // Linux refuses a name over 15 bytes outright, so it is cut first.
  pthread_setname_np(pthread_self(), name.left(15).constData());
  ArmCrashSignalsForThread();
}

namespace {

struct ThreadStart {
  QByteArray name;
  std::function<void()> body;
};

void* RunProgramThread(void* argument) {
  // The new thread owns the start data from here and frees it when the body returns.
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
  BeginProgramThread(start->name);
  start->body();
  return nullptr;
}

// Sanitizers keep larger frames on the stack.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kStackFactor = 4;
#else
constexpr std::size_t kStackFactor = 1;
#endif

} // namespace

ProgramThread::~ProgramThread() {
  if (started_)
    join();
}

bool ProgramThread::Start(const QByteArray& name, std::size_t stackBytes,
                          std::function<void()> body) {
  if (started_)
    return false;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // A size under the system's minimum would be refused, so it is raised to that.
  if (stackBytes > 0)
    pthread_attr_setstacksize(&attributes,
                              std::max<std::size_t>(stackBytes * kStackFactor, PTHREAD_STACK_MIN));
  auto* start = new ThreadStart{name, std::move(body)};
  pthread_t handle;
  const int error = pthread_create(&handle, &attributes, &RunProgramThread, start);
  pthread_attr_destroy(&attributes);
  // No thread took over the start data, so it is freed here.
  if (error != 0) {
    delete start;
    return false;
  }
  handle_ = handle;
  started_ = true;
  return true;
}

bool ProgramThread::IsCurrent() const {
  return started_ && pthread_equal(pthread_t(handle_), pthread_self());
}

// started_ stays true after the body has returned, until a join or detach releases the thread.
void ProgramThread::join() {
  if (started_)
    pthread_join(pthread_t(handle_), nullptr);
  started_ = false;
}

void ProgramThread::detach() {
  if (started_)
    pthread_detach(pthread_t(handle_));
  started_ = false;
}

WorkerThread::~WorkerThread() { Stop(); }

bool WorkerThread::Start(const QString& name, std::function<void()> body, std::size_t stackBytes) {
  // A worker whose body has ended still counts as running until Stop.
  if (thread_.joinable())
    return false;
  // The event stays set after an earlier Stop; without the reset a restarted body would see a stop
  // request at once.
  stop_.Reset();
  return thread_.Start(name.toUtf8(), stackBytes, std::move(body));
}

void WorkerThread::Stop() {
  stop_.Set();
  if (!thread_.joinable())
    return;
  if (thread_.IsCurrent())
    thread_.detach(); // a body that stops its own worker ends by itself
  else
    thread_.join();
}
