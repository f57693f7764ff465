#include "platform/CrashSignals.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {
LONG noFilter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }
} // namespace

// Workers arm themselves while the filter is being installed and replaced: every one ends with
// an alternate stack of its own.
TEST(CrashSignalsConcurrency, WorkersArmWhileTheFilterIsInstalled) {
  std::atomic<int> armed{0};
  std::vector<std::unique_ptr<WorkerThread>> workers;
  for (int i = 0; i < 16; ++i) {
    workers.push_back(std::make_unique<WorkerThread>());
    workers.back()->Start("arm", [&] {
      ArmCrashSignalsForThread();
      stack_t stack{};
      if (::sigaltstack(nullptr, &stack) == 0 && !(stack.ss_flags & SS_DISABLE))
        ++armed;
    });
    if (i % 4 == 0)
      SetUnhandledExceptionFilter(i % 8 ? noFilter : nullptr);
  }
  for (auto& worker : workers)
    worker->Stop();
  EXPECT_EQ(armed, 16);
  SetUnhandledExceptionFilter(nullptr);
}
