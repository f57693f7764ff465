#pragma once
// While the program starts, one fault (a full or read-only disk) makes many writes fail alike;
// the operator needs to hear of it once, not once per write. This lets each distinct cause
// through once until it is stopped, and every message afterwards. Safe from any thread.

#include "foundation/DbHelpers.h"

#include <QSet>
#include <QString>

#include <memory>
#include <mutex>

class OncePerCause {
public:
  // True when the cause is to be shown: the first time it comes, or at any time once stopped.
  bool First(const QString& cause);
  void Stop();

private:
  std::mutex mutex_;
  QSet<QString> seen_;
  bool stopped_ = false;
};

// A sink that hands a message on to sink only when filter lets its cause through.
DbErrorSink OncePerCauseSink(DbErrorSink sink, std::shared_ptr<OncePerCause> filter);
