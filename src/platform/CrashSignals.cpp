/*
 * Turns fatal signals into calls of a Windows-style exception filter. Setting a filter stores it,
 * installs one handler for all signals of kSignals and arms the calling thread. On a signal the
 * handler fills an EXCEPTION_POINTERS from the signal and the machine context and asks the filter;
 * unless that answers EXCEPTION_CONTINUE_EXECUTION, the handler found at installation is put back
 * and gets the signal. Alternate stacks belong to single threads, so each further thread has to
 * call ArmCrashSignalsForThread itself to have room for reporting a stack overflow.
 */
#include "platform/CrashSignals.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/mman.h>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
// Linux numbers its signals 1 to 64, so a signal number indexes previous directly.
constexpr int kMaxSignal = 65;
// Room for the report writer and for a chained handler such as a sanitizer's.
constexpr size_t kAltStackSize = 256 * 1024;
// A fault this close to the stack pointer is the stack running into its guard page.
constexpr std::uintptr_t kStackOverflowReach = 64 * 1024;

// Atomic because the handler reads it without a lock: the thread it interrupts may be holding one.
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> topFilter{nullptr};
std::atomic<SetFilterFunction> redirect{nullptr};
std::atomic<bool> handlersInstalled{false};
std::mutex installMutex; // installing and re-asserting; never taken by the handler
struct sigaction previous[kMaxSignal];

void onFatalSignal(int signal, siginfo_t* info, void* context);

bool isOurs(const struct sigaction& action) {
  // The flag is tested first: sa_sigaction may share its storage with sa_handler and means
  // something only when SA_SIGINFO is set.
  return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == onFatalSignal;
}

// Puts our handler on signal, keeping what was there as the one to chain to. Under installMutex.
void installHandler(int signal) {
  struct sigaction current {};
  // Storing our own handler as the previous one would make the chain lead back to itself.
  if (::sigaction(signal, nullptr, &current) == 0 && isOurs(current))
    return;
  struct sigaction ours {};
  ours.sa_sigaction = onFatalSignal;
  // SA_ONSTACK moves the handler to the thread's alternate stack; after a stack overflow the
  // normal one has no room for it.
  ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&ours.sa_mask);
  ::sigaction(signal, &ours, &previous[signal]);
}

void onFatalSignal(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  EXCEPTION_POINTERS pointers;
  pointers.Signal = signal;
  pointers.Info = info;
  pointers.Context = static_cast<const ucontext_t*>(context);
  ReadMachineContext(pointers.Context, &pointers);
  // Comes after ReadMachineContext, which supplies the stack pointer used here.
  pointers.ExceptionCode =
      ExceptionCodeOfSignal(signal, info ? info->si_code : 0,
                            info ? std::uintptr_t(info->si_addr) : 0, pointers.StackPointer);
  const LPTOP_LEVEL_EXCEPTION_FILTER filter = topFilter.load();
  if (filter && filter(&pointers) == EXCEPTION_CONTINUE_EXECUTION) {
    errno = savedErrno;
    return;
  }
  // Hand the signal on: a fault repeats when we return, a sent signal is sent again; both reach
  // the handler that was there before ours, or the default action.
  struct sigaction next = previous[signal];
  // Chaining to ourselves would loop, and an ignored signal raised again would let the program run
  // on. Both become the default action, which ends the process.
  if (isOurs(next) || (!(next.sa_flags & SA_SIGINFO) && next.sa_handler == SIG_IGN))
    next.sa_handler = SIG_DFL, next.sa_flags = 0;
  ::sigaction(signal, &next, nullptr);
  // A code of 0 or less means that the signal was sent, so no faulting instruction will repeat it;
  // an abort or a breakpoint need not repeat either. The signal is blocked while its handler runs,
  // so the raised one arrives after the return and meets the handler just restored.
  if (!info || info->si_code <= 0 || signal == SIGABRT || signal == SIGTRAP)
    ::raise(signal);
  errno = savedErrno;
}

void installHandlers() {
  std::lock_guard lock(installMutex);
  for (const int signal : kSignals)
    installHandler(signal);
  handlersInstalled = true;
}

// The calling thread's alternate stack, made on first arming and released at thread end.
struct AltStack {
  void* memory = nullptr;
  ~AltStack() {
    if (!memory)
      return;
    // Disabled before the memory goes, or a late signal would be delivered onto unmapped pages.
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(memory, kAltStackSize);
  }
  void arm() {
    stack_t current{};
    if (memory || (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
                   current.ss_size >= kAltStackSize))
      return; // armed already, by us or by a sanitizer's run-time
    void* m = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (m == MAP_FAILED)
      return;
    stack_t stack{};
    stack.ss_sp = m;
    stack.ss_size = kAltStackSize;
    // memory is set only on success, so the destructor never disables a stack it did not install;
    // after a failure the next arm() tries again.
    if (::sigaltstack(&stack, nullptr) == 0)
      memory = m;
    else
      ::munmap(m, kAltStackSize);
  }
};

} // namespace

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  // A replacement takes the call over entirely: the filter is not stored and no handler is
  // installed.
  if (const SetFilterFunction replacement = redirect.load())
    return replacement(filter);
  // Stored before the handlers go in, so a signal arriving between the two steps already finds it.
  const LPTOP_LEVEL_EXCEPTION_FILTER before = topFilter.exchange(filter);
  if (!handlersInstalled)
    installHandlers();
  ArmCrashSignalsForThread();
  return before;
}

// A null replacement brings the direct path back.
void RedirectSetUnhandledExceptionFilter(SetFilterFunction replacement) { redirect = replacement; }

void ArmCrashSignalsForThread() {
  static thread_local AltStack stack;
  stack.arm();
  // Puts our handler back where another has replaced it since, and that one becomes the next in
  // the chain. Signals that still have ours are left alone.
  if (handlersInstalled)
    installHandlers();
}

DWORD ExceptionCodeOfSignal(int signal, int code, std::uintptr_t faultAddress,
                            std::uintptr_t stackPointer) {
  switch (signal) {
  case SIGSEGV: {
    // The larger is reduced by the smaller because unsigned subtraction would wrap. A fault 16
    // bytes below the stack pointer counts as an overflow; one at address 0 is normally far away
    // and counts as an access violation. An unknown stack pointer (0) or a sent signal, which
    // carries no fault address, is never an overflow.
    const std::uintptr_t distance =
        faultAddress > stackPointer ? faultAddress - stackPointer : stackPointer - faultAddress;
    return code > 0 && stackPointer && distance < kStackOverflowReach ? EXCEPTION_STACK_OVERFLOW
                                                                      : EXCEPTION_ACCESS_VIOLATION;
  }
  case SIGBUS:
    return code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
  case SIGILL:
    return code == ILL_PRVOPC || code == ILL_PRVREG ? EXCEPTION_PRIV_INSTRUCTION
                                                    : EXCEPTION_ILLEGAL_INSTRUCTION;
  case SIGFPE:
    switch (code) {
    case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
    case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
    case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
    case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
    case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
    case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
    case FPE_FLTSUB: return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
    // Also takes a SIGFPE that was sent rather than caused by arithmetic.
    default: return EXCEPTION_FLT_INVALID_OPERATION;
    }
  case SIGTRAP: return code == TRAP_TRACE ? EXCEPTION_SINGLE_STEP : EXCEPTION_BREAKPOINT;
  case SIGABRT: return STATUS_FATAL_APP_EXIT;
  default: return EXCEPTION_NONCONTINUABLE_EXCEPTION;
  }
}

void ReadMachineContext(const ucontext_t* context, EXCEPTION_POINTERS* out) {
  if (!context || !out)
    return;
  int n = 0;
  // Does not check for room: Registers needs 16 entries on x86-64 and 32 on ARM64.
  auto add = [&](const char* name, std::uint64_t value) { out->Registers[n++] = {name, value}; };
#if defined(__x86_64__)
  static constexpr struct {
    const char* name;
    int index;
  } kRegisters[] = {
      {"RAX:", REG_RAX}, {"RBX:", REG_RBX}, {"RCX:", REG_RCX}, {"RDX:", REG_RDX},
      {"RDI:", REG_RDI}, {"RSI:", REG_RSI}, {"RSP:", REG_RSP}, {"RBP:", REG_RBP},
      {"R8: ", REG_R8},  {"R9: ", REG_R9},  {"R10:", REG_R10}, {"R11:", REG_R11},
      {"R12:", REG_R12}, {"R13:", REG_R13}, {"R14:", REG_R14}, {"R15:", REG_R15},
  };
  const greg_t* r = context->uc_mcontext.gregs;
  for (const auto& reg : kRegisters)
    add(reg.name, std::uint64_t(r[reg.index]));
  out->ExceptionAddress = std::uintptr_t(r[REG_RIP]);
  out->StackPointer = std::uintptr_t(r[REG_RSP]);
#elif defined(__aarch64__)
  static constexpr const char* kNames[31] = {
      "X0: ", "X1: ", "X2: ", "X3: ", "X4: ", "X5: ", "X6: ", "X7: ", "X8: ", "X9: ", "X10:",
      "X11:", "X12:", "X13:", "X14:", "X15:", "X16:", "X17:", "X18:", "X19:", "X20:", "X21:",
      "X22:", "X23:", "X24:", "X25:", "X26:", "X27:", "X28:", "FP: ", "LR: "};
  for (int i = 0; i < 31; ++i)
    add(kNames[i], context->uc_mcontext.regs[i]);
  add("SP: ", context->uc_mcontext.sp);
  out->ExceptionAddress = std::uintptr_t(context->uc_mcontext.pc);
  out->StackPointer = std::uintptr_t(context->uc_mcontext.sp);
#endif
  // Stays 0 on other processors, where the two addresses are not written either.
  out->RegisterCount = n;
}
