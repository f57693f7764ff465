/*
 * Gives a pthread mutex the Windows wait and release behaviour: recursive, with time-outs and a
 * report when the previous owner died. WaitForMutex records owner and depth after locking, and
 * ReleaseMutexHandle checks them before unlocking. TMutex owns one handle, and TMutexGuard holds a
 * TMutex for a scope.
 */
#include "foundation/Mutex.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>

#include <atomic>

// A robust mutex is the only kind whose next owner learns that the previous one died holding it.
// The owner is tracked so that a release by another thread fails without touching the mutex.
struct MutexObject {
  pthread_mutex_t mutex;
  std::atomic<pthread_t> owner{};
  std::atomic<bool> owned{false};
  int depth = 0; // only the owner touches it
};

// Returns null when the mutex cannot be set up; the wait, release and close functions accept null
// and report failure.
MutexHandle CreateUnnamedMutex() {
  auto* m = new MutexObject;
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  const int rc = pthread_mutex_init(&m->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  if (rc != 0) {
    delete m;
    return nullptr;
  }
  return m;
}

DWORD WaitForMutex(MutexHandle mutex, DWORD timeoutMs) {
  if (!mutex)
    return WAIT_FAILED;
  int rc;
  if (timeoutMs == INFINITE) {
    rc = pthread_mutex_lock(&mutex->mutex);
  } else {
    timespec deadline;
    // pthread_mutex_timedlock takes an absolute time on this clock, not a duration.
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += time_t(timeoutMs / 1000);
    deadline.tv_nsec += long(timeoutMs % 1000) * 1000000L;
    // tv_nsec must stay below one second: 1500 ms added to 10.7 s gives 11 s and 1200000000 ns,
    // carried to 12.2 s.
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
    rc = pthread_mutex_timedlock(&mutex->mutex, &deadline);
  }
  const auto acquired = [mutex](bool abandoned) {
    // The dead owner's depth is still stored and would keep the new owner from being recorded.
    if (abandoned)
      mutex->depth = 0;
    if (++mutex->depth == 1) {
      mutex->owner = pthread_self();
      mutex->owned = true;
    }
  };
  switch (rc) {
  case 0: acquired(false); return WAIT_OBJECT_0;
  case EOWNERDEAD:
    // Without this call, unlocking would leave the mutex unusable for good.
    pthread_mutex_consistent(&mutex->mutex);
    acquired(true);
    return WAIT_ABANDONED;
  case ETIMEDOUT: return WAIT_TIMEOUT;
  default: return WAIT_FAILED;
  }
}

BOOL ReleaseMutexHandle(MutexHandle mutex) {
  if (!mutex || !mutex->owned || !pthread_equal(mutex->owner, pthread_self()))
    return FALSE;
  // Cleared before the unlock, because right after it another thread may own the mutex and set the
  // flag itself.
  if (--mutex->depth == 0)
    mutex->owned = false;
  return pthread_mutex_unlock(&mutex->mutex) == 0 ? TRUE : FALSE;
}

// No thread may hold or wait for the mutex at this point, as its memory is freed.
BOOL CloseMutexHandle(MutexHandle mutex) {
  if (!mutex)
    return FALSE;
  pthread_mutex_destroy(&mutex->mutex);
  delete mutex;
  return TRUE;
}

BOOL IsWaitAbandoned(DWORD waitResult) { return waitResult == WAIT_ABANDONED ? TRUE : FALSE; }

TMutex::TMutex() : handle_(CreateUnnamedMutex()) {}

TMutex::~TMutex() { CloseMutexHandle(handle_); }

// Waits at most kMutexWaitMs; an abandoned mutex counts as locked.
BOOL TMutex::Lock() {
  const DWORD rc = WaitForMutex(handle_, kMutexWaitMs);
  return rc == WAIT_OBJECT_0 || rc == WAIT_ABANDONED ? TRUE : FALSE;
}

void TMutex::Unlock() { ReleaseMutexHandle(handle_); }

// A null mutex makes a guard that does nothing.
TMutexGuard::TMutexGuard(TMutex* mutex) : mutex_(mutex) {
  if (mutex_)
    mutex_->Lock();
}

TMutexGuard::~TMutexGuard() {
  if (mutex_)
    mutex_->Unlock();
}
