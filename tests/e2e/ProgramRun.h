#pragma once
// One run of the built program on a test's program folder, traced; stopped when the object goes.

#include "platform/SettingsStore.h"
#include "support/Invariants.h"
#include "support/TempHome.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"

#include <QProcess>

class ProgramRun {
public:
  // Without a display the program runs on the offscreen platform.
  // The shipped configuration shows the setup wizard at start-up; runs keep it away unless they
  // ask for it.
  explicit ProgramRun(const TempHome& home, const QString& display = {},
                      const QStringList& arguments = {}, bool startupWizard = false)
      : home_(home.dir()) {
    NoteProgramRuns();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (display.isEmpty()) {
      env.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
      env.insert("QT_QPA_PLATFORM", "xcb");
      env.insert("DISPLAY", display);
    }
    env.insert("VORNZUD_TRACE", "1");
    process_.setProcessEnvironment(env);
    process_.start(VZ_PROGRAM, QStringList{"--home", home.dir()} + arguments +
                                   (startupWizard ? QStringList() : QStringList{"--no-wizard"}));
  }
  // Asked to end as a session's end asks it, the program closes what it writes with its rows; one
  // that a signal ended all the same leaves them open.
  ~ProgramRun() {
    process_.terminate();
    if (!process_.waitForFinished(30000))
      process_.kill();
    process_.waitForFinished();
    if (process_.exitStatus() == QProcess::CrashExit)
      NoteProgramEndedBySignal(home_);
    trace_ += QString::fromUtf8(process_.readAllStandardError());
    KeepShownNotices(NoticesOfTrace(trace_)); // for the invariants at the home's tear-down
  }
  // Waits until the program traced the text.
  bool Reached(const QString& text, int timeoutMs = 20000) {
    return WaitUntil(
               [&] {
                 trace_ += QString::fromUtf8(process_.readAllStandardError());
                 return trace_.contains(text) || process_.state() == QProcess::NotRunning;
               },
               timeoutMs) &&
           trace_.contains(text);
  }
  // Waits until the program ended; its exit code, or -1 when it still runs or crashed.
  int Ended(int timeoutMs = 20000) {
    WaitUntil([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
    trace_ += QString::fromUtf8(process_.readAllStandardError());
    return process_.state() == QProcess::NotRunning && process_.exitStatus() == QProcess::NormalExit
               ? process_.exitCode()
               : -1;
  }
  QString Trace() const { return trace_; }
  qint64 Pid() const { return process_.processId(); }

private:
  QString home_;
  QProcess process_;
  QString trace_;
};
