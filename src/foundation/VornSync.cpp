/*
 * Puts a recursive mutex behind the lock interface and lets a scope holder count the levels it
 * took, so that its destructor gives back exactly those.
 */
#include "foundation/VornSync.h"

bool CVORNCriticalSection::Lock(DWORD) {
  mutex_.lock();
  return true;
}

bool CVORNCriticalSection::Unlock() {
  mutex_.unlock();
  return true;
}

CScopedLock::CScopedLock(CVORNSyncObject* object, DWORD timeout)
    : object_(object), timeout_(timeout) {
  Lock();
}

CScopedLock::~CScopedLock() {
  while (object_ && count_ > 0)
    Unlock();
  object_ = nullptr;
}

void CScopedLock::Lock() {
  if (!object_)
    return;
  object_->Lock(timeout_);
  ++count_;
}

void CScopedLock::Unlock() {
  // Without a level of its own the holder must not unlock, since the lock may belong to another
  // thread.
  if (!object_ || count_ < 1)
    return;
  object_->Unlock();
  --count_;
}
