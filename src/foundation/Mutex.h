#pragma once
// An unnamed, recursive mutex with the Windows mutex rules, and its scope guard.
//
// A wait lasts at most 2147483647 ms. A mutex whose owner thread ended without releasing it is
// taken by the next wait, which reports WAIT_ABANDONED and counts as acquired. Releasing a mutex
// that the caller does not own fails without effect.

#include "platform/WinTypes.h"

struct MutexObject;
using MutexHandle = MutexObject*;

inline constexpr DWORD kMutexWaitMs = 0x7FFFFFFF;

MutexHandle CreateUnnamedMutex();
// WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT, or WAIT_FAILED for a null handle.
DWORD WaitForMutex(MutexHandle mutex, DWORD timeoutMs);
BOOL ReleaseMutexHandle(MutexHandle mutex);
BOOL CloseMutexHandle(MutexHandle mutex);
BOOL IsWaitAbandoned(DWORD waitResult);

class TMutex {
public:
  TMutex();
  ~TMutex();
  TMutex(const TMutex&) = delete;
  TMutex& operator=(const TMutex&) = delete;

  // TRUE when the mutex was acquired, an abandoned one included.
  BOOL Lock();
  void Unlock();
  MutexHandle Handle() const { return handle_; }

private:
  MutexHandle handle_;
};

class TMutexGuard {
public:
  explicit TMutexGuard(TMutex* mutex);
  ~TMutexGuard();
  TMutexGuard(const TMutexGuard&) = delete;
  TMutexGuard& operator=(const TMutexGuard&) = delete;

private:
  TMutex* mutex_;
};
