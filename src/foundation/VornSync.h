#pragma once
// A lock interface with a time-out, its critical-section form and its scope holder.
// The critical section is recursive for its owning thread and ignores the time-out.

#include "platform/WinTypes.h"

#include <mutex>

class CVORNSyncObject {
public:
  virtual ~CVORNSyncObject() = default;
  virtual bool Lock(DWORD timeout) = 0;
  virtual bool Unlock() = 0;
};

class CVORNCriticalSection : public CVORNSyncObject {
public:
  bool Lock(DWORD timeout = INFINITE) override;
  bool Unlock() override;

private:
  std::recursive_mutex mutex_;
};

// Holds a lock for a scope. A null object makes every operation a no-op. The destructor releases
// every level still held.
class CScopedLock {
public:
  explicit CScopedLock(CVORNSyncObject* object, DWORD timeout = INFINITE);
  ~CScopedLock();
  CScopedLock(const CScopedLock&) = delete;
  CScopedLock& operator=(const CScopedLock&) = delete;

  void Lock();
  void Unlock();
  int LockCount() const { return count_; }

private:
  CVORNSyncObject* object_;
  int count_ = 0;
  DWORD timeout_;
};
