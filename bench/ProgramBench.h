#pragma once
// What the benchmarks of the whole program share: the program with the administrator's login
// taken as given, a run of this benchmark as a child process that reports "key=value" lines, and
// the probe that measures how soon the UI thread answers a posted message.

#include "BenchRun.h"

#include "device/DeviceCache.h"
#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"
#include "shell/QelDvrClientApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

// The program without its two dialogs: the administrator's login is taken as given.
class BenchApp : public CQelDvrClientApp {
protected:
  int RunUserRegistration() override { return RunLogin(); }
  int RunLogin() override {
    m_strUserName = QStringLiteral("admin");
    UserID = 1;
    UserLevel = 1;
    m_UserRights = 0x7FFF;
    return IDOK;
  }
  int ShowMessage(const QString& text, const QString& caption, int) override {
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    return IDOK;
  }
};

// Runs this program with args; its "key=value" output lines become the state's counters.
inline bool RunChild(const QStringList& args, benchmark::State* state, int timeoutMs = 300000) {
  QProcess child;
  child.setProgram(QCoreApplication::applicationFilePath());
  child.setArguments(args);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  BindChild(child);
  child.start();
  if (!child.waitForFinished(timeoutMs) || child.exitCode() != 0)
    return false;
  for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
    if (const qsizetype eq = line.indexOf('='); eq > 0 && state)
      state->counters[line.left(eq).toStdString()] = line.mid(eq + 1).toDouble();
  return true;
}

inline constexpr UINT kProbeMessage = 0x7001;
inline constexpr int kProbeEveryMs = 20;

// Answers the probe messages of a worker thread (wParam: the steady clock's nanoseconds when it
// was posted) and keeps the spread of delays.
class Probe : public MessageTarget {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override {
    if (message == kProbeMessage) {
      const auto sent = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(wParam));
      delays.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent)
              .count());
    }
    return 0;
  }
  std::vector<double> delays; // UI thread only
};

// Runs the event loop for ms, to the millisecond (a coarse timer may end a minute 3 s early).
inline void RunEventLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

// The devices named "Cam ..." that are logged in.
inline int LoggedIn() {
  TDeviceCache::DeviceList devices;
  if (TDeviceCache* cache = GetDeviceCache())
    cache->RQueryDevice("Cam ", devices);
  int count = 0;
  for (CDeviceBase* object : devices)
    if (auto* device = dynamic_cast<CIDevice*>(object); device && device->IsLogined())
      ++count;
  return count;
}

// The program folder, resources and settings file of a run.
inline void UseHome(const QString& home) {
  Folders::SetProgramDir(home);
  Folders::SetResourceDir(QStringLiteral(VZ_RESOURCE_DIR));
  SettingsStore::setFile(home + QStringLiteral("/settings.ini"));
}

// Runs the event loop until done() holds, looked at every stepMs; false when ms passed first.
inline bool WaitFor(const std::function<bool()>& done, int ms, int stepMs = 20) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms)
      return false;
    RunEventLoop(stepMs);
  }
  return true;
}

// Posts a probe message to the probe every kProbeEveryMs from a thread of its own, from its
// construction until Stop.
class ProbePoster {
public:
  explicit ProbePoster(Probe& probe)
      : thread_([this, window = probe.GetSafeHwnd()] {
          while (posting_) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            PostMessage(window, kProbeMessage,
                        WPARAM(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::this_thread::sleep_for(std::chrono::milliseconds(kProbeEveryMs));
          }
        }) {}
  ~ProbePoster() { Stop(); }
  ProbePoster(const ProbePoster&) = delete;
  ProbePoster& operator=(const ProbePoster&) = delete;
  void Stop() {
    posting_ = false;
    if (thread_.joinable())
      thread_.join();
  }

private:
  std::atomic<bool> posting_{true};
  std::thread thread_;
};

// The p99 and the worst of the delays a probe kept.
inline std::pair<double, double> DelaySpread(std::vector<double> delays) {
  std::sort(delays.begin(), delays.end());
  if (delays.empty())
    return {0, 0};
  return {delays[size_t(double(delays.size() - 1) * 0.99)], delays.back()};
}

// The UI thread's answer times while the event loop runs as long as running() holds: p99 and
// worst.
inline std::pair<double, double> AnswerTimes(const std::function<bool()>& running) {
  Probe probe;
  ProbePoster poster(probe);
  while (running())
    RunEventLoop(20);
  poster.Stop();
  QCoreApplication::processEvents();
  return DelaySpread(probe.delays);
}
