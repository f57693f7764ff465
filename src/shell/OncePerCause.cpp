#include "shell/OncePerCause.h"

#include "foundation/DebugTrace.h"

#include <utility>

bool OncePerCause::First(const QString& cause) {
  std::lock_guard lock(mutex_);
  if (stopped_) {
    // A fault that lasts (a full disk) fails every write alike: one notice until another cause
    // comes or a write worked in between.
    const std::uint64_t writes = DbWritesDone();
    if (std::exchange(last_, cause) != cause || std::exchange(lastWrites_, writes) != writes)
      return true;
    DebugTrace(u"Shown before: %s\n", cause);
    return false;
  }
  last_ = cause;
  lastWrites_ = DbWritesDone();
  if (seen_.contains(cause)) {
    DebugTrace(u"Shown before: %s\n", cause);
    return false;
  }
  seen_.insert(cause);
  return true;
}

void OncePerCause::Stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  seen_.clear();
}

DbErrorSink OncePerCauseSink(DbErrorSink sink, std::shared_ptr<OncePerCause> filter) {
  return [sink = std::move(sink), filter = std::move(filter)](const QString& message) {
    if (sink && filter->First(message))
      sink(message);
  };
}
