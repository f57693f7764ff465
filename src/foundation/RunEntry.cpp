/*
 * Writes and deletes the desktop entry that starts this executable with the session, at the place
 * RunEntryPath gives.
 */
#include "foundation/RunEntry.h"

#include "foundation/AtomicWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// A path quoted for the Exec key of a desktop entry.
QString quotedForExec(QString path) {
  // The backslash must come first: replaced later, it would double the backslashes just put before
  // the other characters.
  for (const char* c : {"\\", "\"", "`", "$"})
    path.replace(c, QString("\\") + c);
  return '"' + path + '"';
}
} // namespace

QString RunEntryPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         "/autostart/VornZUD.desktop";
}

BOOL AddRunEntry() {
  const QString path = RunEntryPath();
  // The autostart folder may not exist yet in a new profile.
  if (!QDir().mkpath(QFileInfo(path).absolutePath()))
    return FALSE;
  const QString entry = "[Desktop Entry]\nType=Application\nName=VornZUD\nExec=" +
                        quotedForExec(QCoreApplication::applicationFilePath()) +
                        "\nX-GNOME-Autostart-enabled=true\n";
  return WriteFileAtomically(path, entry.toUtf8()) ? TRUE : FALSE;
}

BOOL RemoveRunEntry() {
  const QString path = RunEntryPath();
  // A file that is already absent counts as success, so removal can be repeated.
  return !QFileInfo::exists(path) || QFile::remove(path) ? TRUE : FALSE;
}
