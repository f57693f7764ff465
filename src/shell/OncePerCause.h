#pragma once
// One fault (a full or read-only disk) makes many writes fail alike; the operator needs to hear of
// it once, not once per write. While the program starts this lets each distinct cause through
// once; once stopped (started), a cause again only after another came or a write worked between.
// Safe from any thread.

#include "foundation/DbHelpers.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

// What has been told so far.
struct CauseMemory {
  QSet<QString> toldWhileStarting;
  QString last;
  std::uint64_t writesAtLast = 0; // writes that had worked when last came
  bool started = false;
};

// Whether the cause is told, given how many writes have worked so far; remembers it either way.
bool TellCause(CauseMemory& memory, const QString& cause, std::uint64_t writesDone);
// From now on a cause is told again after another came or a write worked.
void MarkStarted(CauseMemory& memory);

class OncePerCause {
public:
  // True when the cause is to be shown (TellCause, with the database's writes).
  bool First(const QString& cause);
  void Stop();

private:
  std::mutex mutex_;
  CauseMemory memory_;
};

// A sink that hands a message on to sink only when filter lets its cause through.
DbErrorSink OncePerCauseSink(DbErrorSink sink, std::shared_ptr<OncePerCause> filter);
