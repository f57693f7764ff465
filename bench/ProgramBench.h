#pragma once
// What the benchmarks of the whole program share: the program with the administrator's login
// taken as given, a run of this benchmark as a child process that reports "key=value" lines, and
// the probe that measures how soon the UI thread answers a posted message.

#include "BenchRun.h"

#include "device/DeviceCache.h"
#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "platform/WindowMessages.h"
#include "shell/QelDvrClientApp.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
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
