/*
 * Keeps two folder lists in the settings: the current one, replaced as a whole, and the known one,
 * which only grows here. Setting the current list also adds its folders to the known list.
 */
#include "foundation/RecordingFolders.h"

#include "platform/Folders.h"
#include "platform/SettingsStore.h"

namespace {
QString withSlash(QString folder) {
  // "D:\Rec" and "D:/Rec/" both become "D:/Rec/", so the duplicate test in AddKnownRecordingFolder
  // sees them as one.
  folder.replace('\\', '/');
  if (!folder.endsWith('/'))
    folder += '/';
  return folder;
}
} // namespace

QStringList KnownRecordingFolders() {
  QStringList folders;
  for (const QString& f : SettingsStore::value(kKnownRecordingFoldersKey).toStringList())
    if (!f.trimmed().isEmpty())
      folders << withSlash(f.trimmed());
  return folders;
}

void AddKnownRecordingFolder(const QString& folder) {
  QStringList known = KnownRecordingFolders();
  const QString added = withSlash(folder.trimmed());
  if (folder.trimmed().isEmpty() || known.contains(added))
    return;
  SettingsStore::setValue(kKnownRecordingFoldersKey, known << added);
}

QString DefaultRecordingFolder() { return Folders::ProgramPath("Record/"); }

QStringList RecordingFolders() {
  QStringList folders;
  for (const QString& f : SettingsStore::value(kRecordingFoldersKey).toStringList())
    if (!f.trimmed().isEmpty())
      folders << withSlash(f.trimmed());
  // Callers always get at least one folder.
  if (folders.isEmpty())
    folders << DefaultRecordingFolder();
  return folders;
}

void SetRecordingFolders(const QStringList& folders) {
  SettingsStore::setValue(kRecordingFoldersKey, folders);
  // Blank entries and folders already known are skipped by the call.
  for (const QString& folder : folders)
    AddKnownRecordingFolder(folder);
}
