#pragma once
// The helper program of the single-instance tests, started as the client starts: one start
// claiming a folder, or a program held in its exit.

#include "support/TestPaths.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

// One start of the helper program, waiting for its go. A traced start keeps its trace to read.
class Start {
public:
  explicit Start(const QString& home, const QStringList& more = {}, bool traced = false) {
    if (traced) {
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert("VORNZUD_TRACE", "1");
      process_.setProcessEnvironment(environment);
    } else {
      process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    process_.start(TestPaths::InstanceHelper(), QStringList{home} + more);
  }
  ~Start() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(Scaled(kWaitMs)))
      process_.kill();
    process_.waitForFinished();
  }
  bool Started() { return process_.waitForStarted(Scaled(kWaitMs)); }
  void Go() { process_.write("go\n"); }
  // The first line it printed: "running <pid>", "refused raised" or "refused alone".
  QString Verdict() {
    WaitUntil([&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; },
              kWaitMs);
    return QString::fromLatin1(process_.readLine()).trimmed();
  }
  QString NextLine() { return Verdict(); }
  qint64 Pid() { return process_.processId(); }
  bool Traced(const QByteArray& text) {
    return WaitUntil(
        [&] {
          trace_ += process_.readAllStandardError();
          return trace_.contains(text) || process_.state() == QProcess::NotRunning;
        },
        kWaitMs) &&
           trace_.contains(text);
  }

private:
  QProcess process_;
  QByteArray trace_;
};

// A program in its exit: its process a zombie, whose executable no longer reads, and its lock on
// the folder still held, until Release.
class ExitingProgram {
public:
  explicit ExitingProgram(const QString& home) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(TestPaths::InstanceHelper(), {"--hold-in-exit", home});
  }
  ~ExitingProgram() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(Scaled(kWaitMs)))
      process_.kill();
    process_.waitForFinished();
  }
  // The exiting process's id; 0 when the helper failed.
  qint64 Pid() {
    WaitUntil([&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; },
              kWaitMs);
    const QString line = QString::fromLatin1(process_.readLine()).trimmed();
    return line.startsWith("exiting ") ? line.mid(8).toLongLong() : 0;
  }
  void Release() { process_.write("release\n"); }

private:
  QProcess process_;
};

// The state letter of /proc/<pid>/stat ("R", "S", "Z" ...); 0 when the process is gone.
inline char ProcessState(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return 0;
  const QByteArray line = stat.readAll();
  const qsizetype end = line.lastIndexOf(')'); // the name in brackets may hold anything
  return end >= 0 && end + 2 < line.size() ? line.at(end + 2) : 0;
}

