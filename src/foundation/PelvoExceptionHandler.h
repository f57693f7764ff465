#pragma once
// The crash report: when the process dies of a fault that nothing handled, a plain-text report is
// appended to a file in the program folder: the system, the time and version, the exception, the
// machine's registers and every return address left on the faulting thread's stack.
//
// The report file is named after the program, its extension replaced by "RPT", or with ".RPT"
// appended when its name has no extension, so it is never the program itself. Until main() sets
// the program folder's path (SetCrashReportPath) it lies in $XDG_RUNTIME_DIR, else $TMPDIR, else
// /tmp, never beside the executable. It is UTF-16
// little-endian without a byte-order mark, every line ending in CR LF; reports are appended.
//
// InstallCrashReportHandler() installs the one handler for the process (main() calls it first);
// it becomes the top-level exception filter (platform/CrashSignals.h), and later calls of
// SetUnhandledExceptionFilter only trace. The report is written with async-signal-safe calls; it
// lists at most kMaxStackEntries stack entries, and gives local times by the offset from UTC that
// held when the handler was installed.

#include "platform/CrashSignals.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kMaxStackEntries = 1024;

class CPelvoExceptionHandler {
public:
  CPelvoExceptionHandler();
  virtual ~CPelvoExceptionHandler();
  CPelvoExceptionHandler(const CPelvoExceptionHandler&) = delete;
  CPelvoExceptionHandler& operator=(const CPelvoExceptionHandler&) = delete;

  static LONG UnhandledExceptionFilter(EXCEPTION_POINTERS* pointers);
  // The exception's name, or for a code without one the system's description of the signal.
  static const char* GetExceptionName(DWORD code, int signal = 0);
  static const char* ReportPath();

private:
  static void WriteReport(int fd, const EXCEPTION_POINTERS* pointers);
  static void WriteStackScan(int fd);
};

void InstallCrashReportHandler();

// The replacement of SetUnhandledExceptionFilter once the handler is installed: traces the filter
// it was given and installs nothing.
LPTOP_LEVEL_EXCEPTION_FILTER
MyDummySetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

// The report path of a program path; false when it does not fit in size bytes.
bool CrashReportPathFor(const char* programPath, char* out, std::size_t size);
// The report path before the program folder is known: the name of the path beside the program
// in the runtime folder, else the temporary one (each used when it is an absolute path), else
// /tmp; false (and empty) when it does not fit in size bytes.
bool EarlyCrashReportPath(const char* besideProgram, const char* runtimeDir, const char* tempDir,
                          char* out, std::size_t size);
// Makes path the report path (cut to the room of the report path).
void SetCrashReportPath(const char* path);
// The highest address of the calling thread's stack.
std::uintptr_t GetStackBase();
