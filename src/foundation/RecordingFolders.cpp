#include "foundation/RecordingFolders.h"

#include "platform/Folders.h"
#include "platform/SettingsStore.h"

namespace {
QString withSlash(QString folder) {
  folder.replace('\\', '/');
  if (!folder.endsWith('/'))
    folder += '/';
  return folder;
}
} // namespace

QString DefaultRecordingFolder() { return Folders::ProgramPath("Record/"); }

QStringList RecordingFolders() {
  QStringList folders;
  for (const QString& f : SettingsStore::value(kRecordingFoldersKey).toStringList())
    if (!f.trimmed().isEmpty())
      folders << withSlash(f.trimmed());
  if (folders.isEmpty())
    folders << DefaultRecordingFolder();
  return folders;
}

void SetRecordingFolders(const QStringList& folders) {
  SettingsStore::setValue(kRecordingFoldersKey, folders);
}
