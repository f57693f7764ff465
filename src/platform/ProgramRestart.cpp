/*
 * Builds the successor's command line and starts it detached, so that it outlives this process.
 */
#include "platform/ProgramRestart.h"

#include <QCoreApplication>
#include <QProcess>

QStringList RestartArguments(const QStringList& arguments, qint64 pid) {
  QStringList out;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    // Dropping the earlier pair keeps repeated restarts from piling up waits.
    if (arguments[i] == QLatin1String(kWaitPidOption))
      ++i; // and its value
    else
      out << arguments[i];
  }
  return out << QString::fromLatin1(kWaitPidOption) << QString::number(pid);
}

qint64 WaitPidArgument(const QStringList& arguments) {
  const qsizetype at = arguments.lastIndexOf(QLatin1String(kWaitPidOption));
  bool ok = false;
  // When the option comes last, value() gives an empty text, which fails to parse and yields 0.
  const qint64 pid = at >= 0 ? arguments.value(at + 1).toLongLong(&ok) : 0;
  return ok && pid > 0 ? pid : 0;
}

bool StartProgramAgain() {
  return QProcess::startDetached(
      QCoreApplication::applicationFilePath(),
      RestartArguments(QCoreApplication::arguments().mid(1), QCoreApplication::applicationPid()));
}
