/*
 * Borrow takes the most recently returned idle connection, or opens one after releasing the mutex
 * so that a slow open blocks no other borrower.
 */
#include "servers/ConnectionPool.h"

#include "foundation/DebugTrace.h"

ConnectionPool::Lease ConnectionPool::Borrow() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      std::shared_ptr<db::Connection> c = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(c));
    }
  }
  db::Error error;
  auto c = db::Connection::Open(path_, key_, db::OpenMode::Existing, &error);
  if (!c)
    DebugTrace(u"Worker database connection: %s\n", error.message);
  return Lease(*this, std::move(c));
}

void ConnectionPool::giveBack(std::shared_ptr<db::Connection> c) {
  // A failed open must not enter idle_, or Borrow would hand out null instead of trying again.
  if (!c)
    return;
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(c));
}
