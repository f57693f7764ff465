// A program that installs the crash report and then dies the way its argument says; the crash
// report tests run copies of it.
#include "foundation/PelvoExceptionHandler.h"
#include "platform/Thread.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Volatile makes the program read these variables at run time, so the compiler cannot fold away
// the null store or the division by zero.
int* volatile nowhere = nullptr;
volatile int seven = 7, zero = 0;
volatile bool deeper = true;

// Without the attribute a build with the undefined-behaviour sanitizer would check the store
// itself, before the processor faults on it.
[[gnu::noinline]] __attribute__((no_sanitize("undefined"))) void writeNowhere() { *nowhere = 1; }

[[gnu::noinline]] __attribute__((no_sanitize("undefined"))) int divideByZero() {
  return seven / zero;
}

[[gnu::noinline]] int recurse(int depth) {
  // At least 512 bytes go with each call, and frame[0] is read after the inner call returns, so
  // the recursion cannot become a loop that uses no stack.
  volatile char frame[512];
  frame[0] = char(depth);
  return (deeper ? recurse(depth + 1) : 0) + frame[0];
}

LONG otherFilter(EXCEPTION_POINTERS*) {
  static const char text[] = "the other filter ran\n";
  [[maybe_unused]] ssize_t n = ::write(2, text, sizeof text - 1);
  return EXCEPTION_CONTINUE_SEARCH;
}

void onWorker(void (*body)()) {
  WorkerThread worker;
  worker.Start("crash", body);
  worker.Stop();
}

} // namespace

int main(int argc, char** argv) {
  InstallCrashReportHandler();
  const char* mode = argc > 1 ? argv[1] : "";
  if (!std::strcmp(mode, "segv"))
    writeNowhere();
  else if (!std::strcmp(mode, "divide"))
    return divideByZero();
  else if (!std::strcmp(mode, "abort"))
    std::abort();
  else if (!std::strcmp(mode, "overflow"))
    onWorker([] { recurse(0); });
  else if (!std::strcmp(mode, "worker-segv"))
    onWorker(writeNowhere);
  else if (!std::strcmp(mode, "thread-overflow"))
    StartProgramThread("crash", [] { recurse(0); }).join();
  else if (!std::strcmp(mode, "redirect")) {
    // This comes after InstallCrashReportHandler, so the crash that follows shows whether a later
    // filter can take over.
    SetUnhandledExceptionFilter(otherFilter);
    writeNowhere();
  }
  return 0;
}
