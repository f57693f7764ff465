/*
 * Checks how POSIX signals are turned into Windows-style exception codes and handed to the
 * installed filter, and what happens once the filter has answered. A filter either resumes the
 * interrupted code or lets the signal go on to the handler that was there before. Tests that end
 * the process run their bodies in a death test's child, so the handlers they install don't reach
 * the other tests, and they are judged by exit status and by the order of texts on stderr.
 */
#include "platform/CrashSignals.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Written by the filter while the signal is being handled and read by the test afterwards, hence
// atomic.
std::atomic<DWORD> seenCode{0};
std::atomic<int> seenRegisters{0};

// Records what it was given and asks to continue, so the raise() that caused it returns normally.
LONG resumeFilter(EXCEPTION_POINTERS* pointers) {
  seenCode = pointers->ExceptionCode;
  seenRegisters = pointers->RegisterCount;
  return EXCEPTION_CONTINUE_EXECUTION;
}

// Uses write() because it may be called inside a signal handler, where stdio could deadlock on a
// lock the interrupted code holds. Descriptor 2 is the stream death tests match against.
void say(const char* text) { [[maybe_unused]] ssize_t n = ::write(2, text, std::strlen(text)); }

LONG sayingFilter(EXCEPTION_POINTERS*) {
  say("filter ran\n");
  return EXCEPTION_CONTINUE_SEARCH;
}

// Leaves through _exit: returning to a faulting store would only repeat the fault. Status 3 tells
// this ending from a death by signal.
void otherHandler(int) {
  say("other handler ran\n");
  ::_exit(3);
}

// The pointer itself is volatile, so the compiler has to load it at run time and can't drop the
// store as one through a known null.
int* volatile nowhere = nullptr;

// A real fault, which no sanitizer of undefined behaviour intercepts first.
[[gnu::noinline]] __attribute__((no_sanitize("undefined"))) void writeNowhere() { *nowhere = 1; }

// The end of a process whose fault went on to the default action: killed by SIGSEGV, or, under
// the address sanitizer, whose handler ours hands the fault on to, its report and exit.
bool endedBySegmentationFault(int status) {
#if defined(__SANITIZE_ADDRESS__)
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    return true;
#endif
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV;
}

} // namespace

TEST(CrashSignals, SignalsStandForTheirExceptions) {
  // A made-up stack pointer; no memory is touched. The address sp - 64 lies just below it and
  // counts as a stack overflow, while 0x10 is far away and stays an access violation.
  const std::uintptr_t sp = 0x7ffc00010000;
  struct Case {
    int signal, code;
    std::uintptr_t address;
    DWORD exception;
  } cases[] = {
      {SIGSEGV, SEGV_MAPERR, 0x10, EXCEPTION_ACCESS_VIOLATION},
      {SIGSEGV, SEGV_MAPERR, sp - 64, EXCEPTION_STACK_OVERFLOW},
      {SIGSEGV, SI_USER, sp - 64, EXCEPTION_ACCESS_VIOLATION}, // sent, not a fault
      {SIGBUS, BUS_ADRALN, 0x11, EXCEPTION_DATATYPE_MISALIGNMENT},
      {SIGBUS, BUS_ADRERR, 0x11, EXCEPTION_IN_PAGE_ERROR},
      {SIGILL, ILL_ILLOPN, 0, EXCEPTION_ILLEGAL_INSTRUCTION},
      {SIGILL, ILL_PRVOPC, 0, EXCEPTION_PRIV_INSTRUCTION},
      {SIGFPE, FPE_INTDIV, 0, EXCEPTION_INT_DIVIDE_BY_ZERO},
      {SIGFPE, FPE_INTOVF, 0, EXCEPTION_INT_OVERFLOW},
      {SIGFPE, FPE_FLTDIV, 0, EXCEPTION_FLT_DIVIDE_BY_ZERO},
      {SIGFPE, FPE_FLTOVF, 0, EXCEPTION_FLT_OVERFLOW},
      {SIGFPE, FPE_FLTUND, 0, EXCEPTION_FLT_UNDERFLOW},
      {SIGFPE, FPE_FLTRES, 0, EXCEPTION_FLT_INEXACT_RESULT},
      {SIGFPE, FPE_FLTINV, 0, EXCEPTION_FLT_INVALID_OPERATION},
      {SIGFPE, FPE_FLTSUB, 0, EXCEPTION_ARRAY_BOUNDS_EXCEEDED},
      {SIGTRAP, TRAP_BRKPT, 0, EXCEPTION_BREAKPOINT},
      {SIGTRAP, TRAP_TRACE, 0, EXCEPTION_SINGLE_STEP},
      {SIGABRT, SI_TKILL, 0, STATUS_FATAL_APP_EXIT},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExceptionCodeOfSignal(c.signal, c.code, c.address, sp), c.exception)
        << c.signal << " " << c.code;
}

TEST(CrashSignals, TheFilterSeesTheSignalAndMayResume) {
  // The former filter is kept and put back at the end, since this test runs in the shared process.
  const LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(resumeFilter);
  ::raise(SIGTRAP);
  EXPECT_EQ(seenCode, EXCEPTION_BREAKPOINT);
#if defined(__x86_64__)
  EXPECT_EQ(seenRegisters, 16);
#endif
  EXPECT_EQ(SetUnhandledExceptionFilter(before), resumeFilter);
}

TEST(CrashSignalsDeathTest, AfterTheFilterTheSignalEndsTheProcess) {
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(sayingFilter);
        writeNowhere();
      },
      endedBySegmentationFault, "filter ran");
}

// The order is the point: the handler is set first, so installing the filter has to remember it
// and call it once the filter declines.
TEST(CrashSignalsDeathTest, TheHandlerInstalledBeforeRunsAfterTheFilter) {
  EXPECT_EXIT(
      {
        std::signal(SIGABRT, otherHandler);
        SetUnhandledExceptionFilter(sayingFilter);
        std::abort();
      },
      testing::ExitedWithCode(3), "filter ran\nother handler ran");
}

// Here the handler is set after the filter and displaces it. Starting the worker arms its thread,
// which puts the filter back in front with otherHandler behind it. Stop comes before the fault so
// that the arming is done by then.
TEST(CrashSignalsDeathTest, ReplacedHandlersArePutBackWhenAThreadIsArmed) {
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(sayingFilter);
        std::signal(SIGSEGV, otherHandler);
        WorkerThread worker;
        worker.Start("armed", [] {});
        worker.Stop();
        writeNowhere();
      },
      testing::ExitedWithCode(3), "filter ran\nother handler ran");
}

// The replacement answers null and installs nothing, so sayingFilter stays in force. Had
// resumeFilter been installed, the faulting store would be retried without end.
TEST(CrashSignalsDeathTest, RedirectedInstallationsReachTheReplacement) {
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(sayingFilter);
        RedirectSetUnhandledExceptionFilter([](LPTOP_LEVEL_EXCEPTION_FILTER) {
          say("replacement asked\n");
          return LPTOP_LEVEL_EXCEPTION_FILTER(nullptr);
        });
        if (SetUnhandledExceptionFilter(resumeFilter) == nullptr)
          writeNowhere();
      },
      endedBySegmentationFault, "replacement asked\nfilter ran");
}

TEST(CrashSignals, WorkerThreadsGetAnAlternateStack) {
  stack_t stack{};
  WorkerThread worker;
  // With a null first argument sigaltstack only reports the calling thread's stack, so it must be
  // asked on the worker. The result is read after Stop, when the worker no longer writes to it.
  worker.Start("armed", [&] { ::sigaltstack(nullptr, &stack); });
  worker.Stop();
  EXPECT_FALSE(stack.ss_flags & SS_DISABLE);
  EXPECT_GE(stack.ss_size, 64u * 1024);
}
