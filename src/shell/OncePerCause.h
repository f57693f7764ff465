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

class OncePerCause {
public:
  // True when the cause is to be shown: the first time it comes, or once stopped, when it is not
  // the one shown last or a write worked since.
  bool First(const QString& cause);
  void Stop();

private:
  std::mutex mutex_;
  QSet<QString> seen_;
  QString last_;
  std::uint64_t lastWrites_ = 0; // DbWritesDone() when last_ came
  bool stopped_ = false;
};

// A sink that hands a message on to sink only when filter lets its cause through.
DbErrorSink OncePerCauseSink(DbErrorSink sink, std::shared_ptr<OncePerCause> filter);
