/*
 * Interrupts one thread with SIGUSR2, whose handler stores the thread's return addresses in a
 * shared array, and turns them into text on the calling thread. The caller installs the handler
 * once, clears the count, sends the signal and polls until the count arrives. Only then does it
 * sort the addresses by module, run addr2line for each named module and put the names back in
 * stack order. One mutex covers the whole course, because array and count serve a single request
 * at a time.
 */
#include "ThreadStack.h"

#include <QProcess>
#include <QStringList>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <map>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMaxFrames = 64;
void* g_frames[kMaxFrames];
// -1 while no answer has come. The handler stores the count after backtrace has filled g_frames,
// so a count seen by the caller means the frames are there to read.
std::atomic<int> g_taken{-1};

void RecordOwnStack(int) { g_taken.store(backtrace(g_frames, kMaxFrames)); }

bool InstallHandler() {
  void* warm[1];
  backtrace(warm, 1); // loads the unwinder here, not inside the handler
  struct sigaction action = {};
  action.sa_handler = RecordOwnStack;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  return sigaction(SIGUSR2, &action, nullptr) == 0;
}

// Names frames of one module: function and place, two lines a frame from addr2line.
QStringList NamesIn(const QString& module, const std::vector<quintptr>& offsets) {
  QStringList args{"-f", "-C", "-e", module};
  for (const quintptr offset : offsets)
    args << "0x" + QString::number(offset, 16);
  QProcess addr2line;
  addr2line.start("addr2line", args);
  addr2line.waitForFinished(30000);
  const QStringList lines = QString::fromLocal8Bit(addr2line.readAllStandardOutput()).split('\n');
  QStringList names;
  for (size_t i = 0; i < offsets.size(); ++i)
    names << lines.value(qsizetype(2 * i), "??") + " at " + lines.value(qsizetype(2 * i + 1), "??");
  return names;
}

QString Demangled(const char* symbol) {
  int status = 0;
  char* plain = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
  const QString name = QString::fromLocal8Bit(status == 0 && plain ? plain : symbol);
  std::free(plain);
  return name;
}

} // namespace

QString ThreadStackNow(pid_t thread) {
  static std::mutex one;
  std::lock_guard lock(one);
  static const bool installed = InstallHandler();
  if (!installed)
    return {};
  // Cleared before the signal goes out; a count left by the last request would end the wait at
  // once.
  g_taken = -1;
  if (syscall(SYS_tgkill, getpid(), thread, SIGUSR2) != 0)
    return {};
  for (int waited = 0; waited < 1000 && g_taken.load() < 0; ++waited)
    usleep(1000);
  const int taken = g_taken.load();
  if (taken <= 0)
    return {};
  // The handler's own frames and the signal trampoline come first.
  std::vector<void*> frames(g_frames + std::min(taken, 2), g_frames + taken);
  // Grouping starts addr2line once per module instead of once per frame. The index kept in where
  // leads back: the third frame of a module finds its name at index 2.
  std::map<QString, std::vector<quintptr>> byModule;
  std::vector<std::pair<QString, size_t>> where; // module, index in its list
  std::vector<QString> exported;                 // the nearest exported symbol, if any
  for (void* frame : frames) {
    Dl_info info = {};
    const bool known = dladdr(frame, &info) && info.dli_fname;
    const QString module = known ? QString::fromLocal8Bit(info.dli_fname) : QString();
    exported.push_back(known && info.dli_sname ? Demangled(info.dli_sname) : QString());
    // A return address names the call before it.
    const quintptr offset = quintptr(frame) - (known ? quintptr(info.dli_fbase) : 0) - 1;
    where.emplace_back(module, byModule[module].size());
    byModule[module].push_back(offset);
  }
  std::map<QString, QStringList> names;
  for (const auto& [module, offsets] : byModule)
    names[module] = module.isEmpty() ? QStringList() : NamesIn(module, offsets);
  QStringList lines;
  for (size_t i = 0; i < where.size(); ++i) {
    QString name = names[where[i].first].value(qsizetype(where[i].second), "?? at ??");
    // A library without its symbols: the name its exports give.
    if (name.startsWith("??") && !exported[i].isEmpty())
      name = exported[i] + name.mid(2) + " in " + where[i].first;
    lines << QString("#%1 %2").arg(i).arg(name);
  }
  return lines.join('\n');
}
