#include "shell/OncePerCause.h"

#include "foundation/DebugTrace.h"

#include <utility>

bool TellCause(CauseMemory& memory, const QString& cause, std::uint64_t writesDone) {
  // Both are remembered whatever is told: a cause that changes and then repeats is the same
  // lasting fault, not a write that worked in between.
  const bool changed = std::exchange(memory.last, cause) != cause;
  const bool wroteSince = std::exchange(memory.writesAtLast, writesDone) != writesDone;
  if (memory.started)
    return changed || wroteSince;
  if (memory.toldWhileStarting.contains(cause))
    return false;
  memory.toldWhileStarting.insert(cause);
  return true;
}

void MarkStarted(CauseMemory& memory) {
  memory.started = true;
  memory.toldWhileStarting.clear();
}

bool OncePerCause::First(const QString& cause) {
  std::lock_guard lock(mutex_);
  if (TellCause(memory_, cause, DbWritesDone()))
    return true;
  DebugTrace(u"Shown before: %s\n", cause);
  return false;
}

void OncePerCause::Stop() {
  std::lock_guard lock(mutex_);
  MarkStarted(memory_);
}

DbErrorSink OncePerCauseSink(DbErrorSink sink, std::shared_ptr<OncePerCause> filter) {
  return [sink = std::move(sink), filter = std::move(filter)](const QString& message) {
    if (sink && filter->First(message))
      sink(message);
  };
}
