#pragma once
// The process's top-level exception filter, raised by fatal signals.
//
// SetUnhandledExceptionFilter installs handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and
// SIGTRAP. They run on the thread's alternate stack, so that a stack overflow still reaches the
// filter, and give it the exception that the signal stands for. When the filter has returned, the
// handler that was installed before ours gets the signal (a sanitizer's, say), or the signal's
// default action ends the process as it would have without us; EXCEPTION_CONTINUE_EXECUTION
// resumes the thread instead. The filter runs inside a signal handler: it may make
// async-signal-safe calls only.
//
// A thread gets its alternate stack from ArmCrashSignalsForThread(): the thread that installs
// the filter and every thread the program starts (platform/Thread.h) call it. It also puts our
// handlers back wherever other code has replaced them since, keeping the replacement as the handler
// that runs after ours.

#include "platform/WinTypes.h"

#include <csignal>
#include <cstdint>
#include <ucontext.h>

using LONG = long;
inline constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;
inline constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;
inline constexpr LONG EXCEPTION_CONTINUE_EXECUTION = -1;

// The Windows exception codes that the signals stand for.
inline constexpr DWORD EXCEPTION_GUARD_PAGE = 0x80000001;
inline constexpr DWORD EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002;
inline constexpr DWORD EXCEPTION_BREAKPOINT = 0x80000003;
inline constexpr DWORD EXCEPTION_SINGLE_STEP = 0x80000004;
inline constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
inline constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006;
inline constexpr DWORD EXCEPTION_INVALID_HANDLE = 0xC0000008;
inline constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
inline constexpr DWORD EXCEPTION_NONCONTINUABLE_EXCEPTION = 0xC0000025;
inline constexpr DWORD EXCEPTION_INVALID_DISPOSITION = 0xC0000026;
inline constexpr DWORD EXCEPTION_ARRAY_BOUNDS_EXCEEDED = 0xC000008C;
inline constexpr DWORD EXCEPTION_FLT_DENORMAL_OPERAND = 0xC000008D;
inline constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E;
inline constexpr DWORD EXCEPTION_FLT_INEXACT_RESULT = 0xC000008F;
inline constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090;
inline constexpr DWORD EXCEPTION_FLT_OVERFLOW = 0xC0000091;
inline constexpr DWORD EXCEPTION_FLT_STACK_CHECK = 0xC0000092;
inline constexpr DWORD EXCEPTION_FLT_UNDERFLOW = 0xC0000093;
inline constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
inline constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095;
inline constexpr DWORD EXCEPTION_PRIV_INSTRUCTION = 0xC0000096;
inline constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FD;
// abort(): the run-time library's fatal exit.
inline constexpr DWORD STATUS_FATAL_APP_EXIT = 0x40000015;

struct CrashRegister {
  const char* name; // with its colon, padded to one width: "RAX:", "R8: "
  std::uint64_t value;
};

struct EXCEPTION_POINTERS {
  DWORD ExceptionCode = 0;
  std::uintptr_t ExceptionAddress = 0; // the faulting instruction
  std::uintptr_t StackPointer = 0;     // the thread's, at the fault
  int Signal = 0;
  const siginfo_t* Info = nullptr;
  const ucontext_t* Context = nullptr;
  // The machine's general registers at the fault, in the order a report lists them.
  CrashRegister Registers[40] = {};
  int RegisterCount = 0;
};

using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS*);
using SetFilterFunction = LPTOP_LEVEL_EXCEPTION_FILTER (*)(LPTOP_LEVEL_EXCEPTION_FILTER);

// Installs filter (null: none) and returns the one it replaces; installs the handlers on first use.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);
// From now on SetUnhandledExceptionFilter calls replacement instead, for the rest of the process.
void RedirectSetUnhandledExceptionFilter(SetFilterFunction replacement);

// Gives the calling thread its alternate signal stack (released when the thread ends) and puts
// back handlers that other code has replaced.
void ArmCrashSignalsForThread();

// The exception a signal stands for: its number, its si_code and where it hit.
DWORD ExceptionCodeOfSignal(int signal, int code, std::uintptr_t faultAddress,
                            std::uintptr_t stackPointer);
// Fills the instruction, stack pointer and registers of a signal's machine context.
void ReadMachineContext(const ucontext_t* context, EXCEPTION_POINTERS* out);
