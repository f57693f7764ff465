/*
 * Turns a fatal fault into a text report appended to a file. The constructor prepares what a fault
 * handler could not work out safely, the report path, the offset from UTC and the version text,
 * keeps them in file-level variables and then registers the filter. On a fault the filter claims
 * writerThread, opens the file and calls WriteReport, which loads the module map, writes the
 * system, exception and register lines and has the stack scanned against the same map. Control
 * then passes to the filter registered before, if there was one.
 */
#include "foundation/PelvoExceptionHandler.h"

#include "foundation/CrashReportText.h"
#include "foundation/DebugTrace.h"
#include "foundation/ModuleMap.h"
#include "foundation/SystemInfo.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// Two hexadecimal digits a byte: 16 where addresses have 64 bits.
constexpr int kAddressDigits = int(sizeof(std::uintptr_t) * 2);
// Return addresses are looked for in at most this much of the stack above the fault.
constexpr std::uintptr_t kMaxScanBytes = 64 * 1024 * 1024;
// The run-time's own modules, whose file times say nothing about the program.
constexpr const char* kSystemModules[] = {"libc.so.6",
                                          "libm.so.6",
                                          "libstdc++.so.6",
                                          "libgcc_s.so.1",
                                          "ld-linux-x86-64.so.2",
                                          "ld-linux-aarch64.so.1"};

// Set by the first constructor run and never cleared; further runs return at once.
bool installed = false;
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
// Empty means that no report is written: the filter tests the first character before it opens the
// file.
char reportPath[PATH_MAX + 8] = {};
long utcOffset = 0; // seconds east of UTC when installed
char versionText[32] = {};
std::atomic<long> writerThread{0}; // the thread writing a report, 0 when none
// Loaded by WriteReport and read by WriteStackScan, both under the claim on writerThread. Being
// static, it takes no room on the faulting thread's stack.
ModuleMap modules;

// Only text is folded to lower case, so end has to be given in lower case.
bool endsWithNoCase(const char* text, const char* end) {
  const size_t n = std::strlen(text), m = std::strlen(end);
  if (m > n)
    return false;
  for (size_t i = 0; i < m; ++i) {
    char c = text[n - m + i];
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
    if (c != end[i])
      return false;
  }
  return true;
}

// Compares the end of the path, so the folder does not matter: "/usr/lib/libc.so.6" matches
// "libc.so.6".
bool isSystemModule(const char* path) {
  for (const char* name : kSystemModules)
    if (endsWithNoCase(path, name))
      return true;
  return false;
}

void put(int fd, const ReportLine& line) { WriteReportLine(fd, line); }

// A word of the faulting thread's stack, which an address sanitizer may have marked as its own.
__attribute__((no_sanitize("address"))) std::uintptr_t stackWord(std::uintptr_t at) {
  // The volatile read makes the compiler really load the word, whatever it knows about the objects
  // there.
  return *reinterpret_cast<const volatile std::uintptr_t*>(at);
}

// Reads the next decimal number of text at *at, moving past it and one separator.
int nextNumber(const char** at) {
  int value = 0;
  while (**at >= '0' && **at <= '9')
    value = value * 10 + (*(*at)++ - '0');
  if (**at == '.' || **at == '-')
    ++*at;
  return value;
}

// Every field but the year has width 2. The report time pads the year with blanks, the module
// times with zeros. Returns line, so that calls can be chained.
ReportLine& putDate(ReportLine& line, const CivilTime& t, int yearWidth, char yearPad) {
  return line.Dec(t.year, yearWidth, yearPad)
      .Text("-")
      .Dec(t.month, 2)
      .Text("-")
      .Dec(t.day, 2)
      .Text(" ")
      .Dec(t.hour, 2)
      .Text(":")
      .Dec(t.minute, 2)
      .Text(":")
      .Dec(t.second, 2);
}

// "    System Version:major.minor.patch platform-id text" of the running kernel.
void putSystemLines(int fd) {
  utsname system{};
  ::uname(&system);
  const char* release = system.release;
  // Declarators are evaluated from left to right, each call moving release on: "6.8.0-45" gives 6,
  // 8 and then 0. A missing part gives 0.
  const int major = nextNumber(&release), minor = nextNumber(&release);
  const int patch = nextNumber(&release);
  ReportLine version;
  version.Text("    System Version:").Dec(major).Text(".").Dec(minor, 2).Text(".").Dec(patch);
  version.Text(" ").Hex(0, 1).Text(" ").Text(system.sysname).Text(" ").Text(system.release);
  version.Text(" ").Text(system.version).Text(" ").Text(system.machine);
  put(fd, version);
  put(fd, ReportLine().Text("    ComputerName:").Text(system.nodename));

  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  ReportLine time;
  // Adding the stored offset before the split into fields gives local time without the C library's
  // time-zone functions, which are not async-signal-safe.
  putDate(time.Text("    Time:"), CivilTimeOf(now.tv_sec + utcOffset), 4, ' ');
  time.Text(":").Dec(now.tv_nsec / 1000000, 3).Text("       Version ").Text(versionText);
  put(fd, time);
}

} // namespace

// Keeps the path up to and including the extension's dot: "/opt/app/viewer.bin" and
// "/opt/app/viewer" both give "/opt/app/viewer.RPT". When the result does not fit, out is left
// untouched.
bool CrashReportPathFor(const char* programPath, char* out, std::size_t size) {
  if (!programPath || !out || size == 0)
    return false;
  const size_t length = std::strlen(programPath);
  const char* slash = std::strrchr(programPath, '/');
  // The dot is looked for behind the last slash only, so a folder named "app.d" does not count as
  // an extension.
  const char* name = slash ? slash + 1 : programPath;
  const char* dot = std::strrchr(name, '.');
  // A name's leading dot (".hidden") starts no extension, nor does a dot at its end.
  size_t keep = dot && dot != name && dot[1] ? size_t(dot + 1 - programPath) : length;
  const char* suffix = keep == length ? ".RPT" : "RPT";
  // Going back to the full length gives "x.RPT.RPT"; otherwise the report path would be the
  // program's own path.
  if (keep < length && std::strcmp(dot + 1, "RPT") == 0) // the program is itself "x.RPT"
    keep = length, suffix = ".RPT";
  if (keep + std::strlen(suffix) + 1 > size)
    return false;
  std::memcpy(out, programPath, keep);
  std::strcpy(out + keep, suffix);
  return true;
}

// Takes only the file name from besideProgram: "/opt/app/viewer.RPT" with a runtime folder of
// "/run/user/1000" gives "/run/user/1000/viewer.RPT".
bool EarlyCrashReportPath(const char* besideProgram, const char* runtimeDir, const char* tempDir,
                          char* out, std::size_t size) {
  // The executable's folder may be read-only or shared; until the program folder is known the
  // report goes to the user's own runtime folder, else the temporary folder.
  const auto usable = [](const char* dir) { return dir && dir[0] == '/'; };
  const char* dir = usable(runtimeDir) ? runtimeDir : usable(tempDir) ? tempDir : "/tmp";
  const char* slash = std::strrchr(besideProgram, '/');
  const int written = std::snprintf(out, size, "%s/%s", dir, slash ? slash + 1 : besideProgram);
  // snprintf returns the length it needed without the terminator, so a result equal to size is
  // already cut. A cut path would name another file, hence the empty one.
  if (written < 0 || std::size_t(written) >= size) {
    out[0] = 0;
    return false;
  }
  return true;
}

// A null path keeps the former one; an empty path turns the report off.
void SetCrashReportPath(const char* path) {
  if (!path)
    return;
  const size_t n = std::min(std::strlen(path), sizeof reportPath - 1);
  std::memcpy(reportPath, path, n);
  reportPath[n] = 0;
}

const char* CPelvoExceptionHandler::ReportPath() { return reportPath; }

// The thread's attributes give the lowest address and the size, so the sum lies just past the last
// byte: 0x1000 with size 0x2000 gives 0x3000. Returns 0 when the attributes cannot be read.
std::uintptr_t GetStackBase() {
  pthread_attr_t attributes;
  if (::pthread_getattr_np(::pthread_self(), &attributes) != 0)
    return 0;
  void* low = nullptr;
  size_t size = 0;
  ::pthread_attr_getstack(&attributes, &low, &size);
  ::pthread_attr_destroy(&attributes);
  return std::uintptr_t(low) + size;
}

LPTOP_LEVEL_EXCEPTION_FILTER
MyDummySetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  DebugTrace(u"MyDummySetUnhandledExceptionFilter %X\n", std::uintptr_t(filter));
  // Null tells the caller that no filter was there before.
  return nullptr;
}

CPelvoExceptionHandler::CPelvoExceptionHandler() {
  if (installed)
    return;
  installed = true;
  char program[PATH_MAX] = {};
  // readlink writes no terminator; the zeroed buffer and the byte held back supply it.
  const ssize_t n = ::readlink("/proc/self/exe", program, sizeof program - 1);
  char besideProgram[sizeof reportPath] = {};
  // When the link cannot be read or the path does not fit, reportPath is not filled here.
  if (n > 0 && CrashReportPathFor(program, besideProgram, sizeof besideProgram))
    EarlyCrashReportPath(besideProgram, std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"),
                         reportPath, sizeof reportPath);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // Taken now because localtime_r is not async-signal-safe and so must not be called while a fault
  // is handled.
  utcOffset = local.tm_gmtoff;
  std::snprintf(versionText, sizeof versionText, "%d.%d.%d.%d", kFileVersion[0], kFileVersion[1],
                kFileVersion[2], kFileVersion[3]);

  // Path, offset and version text are set by now, as the filter may run from here on.
  previousFilter = SetUnhandledExceptionFilter(UnhandledExceptionFilter);
  DebugTrace(u"SetUnhandledExceptionFilter Return %X\n", std::uintptr_t(previousFilter));
  // Has to follow the registration above, since calls of SetUnhandledExceptionFilter only trace
  // after it.
  RedirectSetUnhandledExceptionFilter(MyDummySetUnhandledExceptionFilter);
}

CPelvoExceptionHandler::~CPelvoExceptionHandler() { SetUnhandledExceptionFilter(previousFilter); }

// The function-local static is built on the first call; later calls do nothing.
void InstallCrashReportHandler() { static CPelvoExceptionHandler handler; }

const char* CPelvoExceptionHandler::GetExceptionName(DWORD code, int signal) {
  static constexpr struct {
    DWORD code;
    const char* name;
  } kNames[] = {
      {EXCEPTION_GUARD_PAGE, "GUARD_PAGE"},
      {EXCEPTION_DATATYPE_MISALIGNMENT, "DATATYPE_MISALIGNMENT"},
      {EXCEPTION_BREAKPOINT, "BREAKPOINT"},
      {EXCEPTION_SINGLE_STEP, "SINGLE_STEP"},
      {EXCEPTION_ACCESS_VIOLATION, "ACCESS_VIOLATION"},
      {EXCEPTION_IN_PAGE_ERROR, "IN_PAGE_ERROR"},
      {EXCEPTION_INVALID_HANDLE, "INVALID_HANDLE"},
      {EXCEPTION_ILLEGAL_INSTRUCTION, "ILLEGAL_INSTRUCTION"},
      {EXCEPTION_NONCONTINUABLE_EXCEPTION, "NONCONTINUABLE_EXCEPTION"},
      {EXCEPTION_INVALID_DISPOSITION, "INVALID_DISPOSITION"},
      {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "ARRAY_BOUNDS_EXCEEDED"},
      {EXCEPTION_FLT_DENORMAL_OPERAND, "FLT_DENORMAL_OPERAND"},
      {EXCEPTION_FLT_DIVIDE_BY_ZERO, "FLT_DIVIDE_BY_ZERO"},
      {EXCEPTION_FLT_INEXACT_RESULT, "FLT_INEXACT_RESULT"},
      {EXCEPTION_FLT_INVALID_OPERATION, "FLT_INVALID_OPERATION"},
      {EXCEPTION_FLT_OVERFLOW, "FLT_OVERFLOW"},
      {EXCEPTION_FLT_STACK_CHECK, "FLT_STACK_CHECK"},
      {EXCEPTION_FLT_UNDERFLOW, "FLT_UNDERFLOW"},
      {EXCEPTION_INT_DIVIDE_BY_ZERO, "INT_DIVIDE_BY_ZERO"},
      {EXCEPTION_INT_OVERFLOW, "INT_OVERFLOW"},
      {EXCEPTION_PRIV_INSTRUCTION, "PRIV_INSTRUCTION"},
      {EXCEPTION_STACK_OVERFLOW, "STACK_OVERFLOW"},
  };
  // A listed code wins over the signal's description.
  for (const auto& entry : kNames)
    if (entry.code == code)
      return entry.name;
  // sigdescr_np gives null for a signal it does not know; the caller gets an empty string instead,
  // never null.
  const char* description = signal > 0 ? ::sigdescr_np(signal) : nullptr;
  return description ? description : "";
}

LONG CPelvoExceptionHandler::UnhandledExceptionFilter(EXCEPTION_POINTERS* pointers) {
  // One report at a time; a thread that faults while another writes waits for it a while.
  const long self = long(::syscall(SYS_gettid));
  // A failed exchange stores the holder's thread number in expected. If that is this thread, it
  // faulted while writing its own report, and waiting would be waiting for itself.
  long expected = 0;
  bool mine = writerThread.compare_exchange_strong(expected, self);
  // At most 200 pauses of 10 ms, about two seconds; after that the thread goes on without a
  // report.
  for (int i = 0; !mine && expected != self && i < 200; ++i) {
    const timespec pause{0, 10 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
    // The failed exchange overwrote expected, and the next one must again compare with 0.
    expected = 0;
    mine = writerThread.compare_exchange_strong(expected, self);
  }
  if (mine && pointers && reportPath[0]) {
    // A link planted in a shared folder never redirects the report.
    const int fd = ::open(reportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      WriteReport(fd, pointers);
      ::fsync(fd);
      ::close(fd);
    }
  }
  // Only the call that made the claim gives it up; a nested call of the writer leaves the outer
  // claim standing.
  if (mine)
    writerThread = 0;
  return previousFilter ? previousFilter(pointers) : EXCEPTION_CONTINUE_SEARCH;
}

void CPelvoExceptionHandler::WriteReport(int fd, const EXCEPTION_POINTERS* p) {
  // Comes first: Find and the stack bounds used below are answered from this map.
  modules.LoadProcessMaps(p->StackPointer);
  put(fd, ReportLine().Repeat('=', 74));
  putSystemLines(fd);
  put(fd, ReportLine()
              .Text("Exception code: ")
              .Hex(p->ExceptionCode, 8)
              .Text(" ")
              .Text(GetExceptionName(p->ExceptionCode, p->Signal)));
  CodeLocation fault;
  // An address in no known module is still reported, with zeros for section and offset and no
  // path.
  const bool known = modules.Find(p->ExceptionAddress, &fault);
  put(fd, ReportLine()
              .Text("Fault address:  ")
              .Hex(p->ExceptionAddress, kAddressDigits)
              .Text(" ")
              .Hex(known ? std::uint64_t(fault.section) : 0, 2)
              .Text(":")
              .Hex(known ? fault.offset : 0, kAddressDigits)
              .Text(" ")
              .Text(known ? fault.path : ""));
  // Four registers a line, the last line taking the rest: 18 registers give four full lines and
  // one of two.
  for (int i = 0; i < p->RegisterCount; i += 4) {
    ReportLine registers;
    for (int j = i; j < i + 4 && j < p->RegisterCount; ++j)
      registers.Text(j > i ? "  " : "")
          .Text(p->Registers[j].name)
          .Hex(p->Registers[j].value, kAddressDigits);
    put(fd, registers);
  }
  WriteStackScan(fd);
  put(fd, ReportLine().Repeat('=', 74));
  put(fd, ReportLine());
}

// Walks no frames: each aligned word on the stack whose value Find places in a module is listed.
// That works without frame pointers, but values left by calls that have already returned appear
// among the live ones.
void CPelvoExceptionHandler::WriteStackScan(int fd) {
  put(fd, ReportLine().Text("Call stack:"));
  // The blanks fill each title to its column's width. With 16 digits, "Address" gets 11 blanks to
  // make 18, the digits and two spaces of a row.
  put(fd, ReportLine()
              .Text("Address")
              .Repeat(' ', kAddressDigits + 2 - 7)
              .Text("Frame")
              .Repeat(' ', kAddressDigits + 2 - 5)
              .Text("Logical addr")
              .Repeat(' ', kAddressDigits + 6 - 12)
              .Text("Module"));
  const std::uintptr_t end = modules.StackEnd();
  // Rounds down to a whole word: with 8-byte words 0x1235 becomes 0x1230.
  const std::uintptr_t start = modules.StackStart() & ~std::uintptr_t(sizeof(std::uintptr_t) - 1);
  if (!start || end <= start)
    return;
  // Comparing the difference keeps the test from wrapping around near the top of the address
  // space.
  const std::uintptr_t limit = end - start > kMaxScanBytes ? start + kMaxScanBytes : end;
  int entries = 0;
  for (std::uintptr_t at = start;
       at + sizeof(std::uintptr_t) <= limit && entries < kMaxStackEntries;
       at += sizeof(std::uintptr_t)) {
    const std::uintptr_t value = stackWord(at);
    CodeLocation code;
    // Small numbers, common on a stack, are passed over without searching the map.
    if (value < 0x10000 || !modules.Find(value, &code))
      continue;
    ++entries;
    put(fd, ReportLine()
                .Hex(value, kAddressDigits)
                .Text("  ")
                .Hex(at, kAddressDigits)
                .Text("  ")
                .Hex(std::uint64_t(code.section), 4)
                .Text(":")
                .Hex(code.offset, kAddressDigits)
                .Text(" ")
                .Text(code.path));
    struct stat file {};
    // The entry itself is already written; only the date line is left out for a run-time module or
    // a path that stat cannot find.
    if (isSystemModule(code.path) || ::stat(code.path, &file) != 0)
      continue;
    ReportLine created;
    // The time shown is the file's last modification.
    putDate(created.Repeat(' ', 17).Text("CreateTime:"), CivilTimeOf(file.st_mtime + utcOffset), 4,
            '0');
    put(fd, created);
  }
}
