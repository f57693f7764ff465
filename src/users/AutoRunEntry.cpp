/*
 * Writes and removes the desktop entry that starts the program at login. The entry's file name
 * carries a hash of the cleaned program folder, so creating and removing find the same file again
 * without any stored state, and a trailing slash makes no difference.
 */
#include "users/AutoRunEntry.h"

#include "foundation/AtomicWrite.h"
#include "foundation/DebugTrace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// One argument of an Exec key: quoted, with the characters the format reserves inside quotes
// escaped, then the key's own escape of backslashes; a percent sign is doubled.
QString ExecArgument(QString argument) {
  QString quoted;
  for (const QChar c : argument) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
      quoted += u'\\';
    quoted += c;
  }
  // Must follow the loop, because it doubles the loop's own backslashes too: a '$' becomes \$ and
  // then \\$, and a single backslash ends up as four.
  quoted.replace(u'\\', QStringLiteral("\\\\"));
  quoted.replace(u'%', QStringLiteral("%%"));
  return u'"' + quoted + u'"';
}

// A plain value of a key: no line breaks, backslashes escaped.
QString KeyValue(QString value) {
  // Backslashes go first; later, this would double those that the line-break escapes add.
  value.replace(u'\\', QStringLiteral("\\\\"));
  value.replace(u'\n', QStringLiteral("\\n"));
  value.replace(u'\r', QStringLiteral("\\r"));
  return value;
}

QString AutostartFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/autostart/");
}

} // namespace

QString AutoRunEntryPath(const QString& programDir) {
  const QByteArray key =
      QCryptographicHash::hash(QDir::cleanPath(programDir).toUtf8(), QCryptographicHash::Sha256)
          .toHex()
          .left(12);
  return AutostartFolder() + QStringLiteral("TavmoClient_V6-%1.desktop").arg(QLatin1String(key));
}

QString AutoRunEntryText(const QString& program, const QString& programDir) {
  QString dir = QDir::cleanPath(programDir);
  // The three values are filled in by one arg() call, so a "%1" inside a folder name is not taken
  // for a placeholder.
  return QStringLiteral("[Desktop Entry]\nType=Application\nName=VornZUD\nExec=%1 --home %2\n"
                        "Path=%3\nTerminal=false\nX-GNOME-Autostart-enabled=true\n")
      .arg(ExecArgument(program), ExecArgument(dir), KeyValue(dir));
}

bool CreateAutoRunEntry(const QString& program, const QString& programDir) {
  const QString path = AutoRunEntryPath(programDir);
  QDir().mkpath(QFileInfo(path).path());
  QString error;
  if (!WriteFileAtomically(path, AutoRunEntryText(program, programDir).toUtf8(), &error)) {
    DebugTrace(u"Autostart entry %s not written: %s\n", path, error);
    return false;
  }
  return true;
}

bool RemoveAutoRunEntry(const QString& programDir) {
  const QString shared = AutostartFolder() + QString::fromLatin1(kAutoRunEntryName);
  QFile old(shared);
  // The Path line is rebuilt exactly as AutoRunEntryText writes it and compared whole, so "/opt/a"
  // does not match an entry for "/opt/ab".
  if (old.open(QIODevice::ReadOnly) &&
      QString::fromUtf8(old.readAll())
          .split(u'\n')
          .contains(QStringLiteral("Path=") + KeyValue(QDir::cleanPath(programDir)))) {
    old.close();
    QFile::remove(shared);
  }
  const QString path = AutoRunEntryPath(programDir);
  return !QFile::exists(path) || QFile::remove(path);
}
