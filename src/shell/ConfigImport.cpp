// The configuration import at start-up and the recording folders.
//
// The import folder holds what the configuration import of the system settings unpacked:
// "Systemcfg.xml", "SoftData.ini" and map pictures in "Map/". Only regular files are taken, and
// only into places that resolve inside the program folder: a symbolic link, in the import folder
// or in the way of a destination, never leads a copy or a delete elsewhere.
#include "events/DiskServer.h"
#include "foundation/AtomicWrite.h"
#include "foundation/DebugTrace.h"
#include "foundation/FileSystem.h"
#include "foundation/RecordingFolders.h"
#include "foundation/XmlDocument.h"
#include "platform/Folders.h"
#include "shell/LocalDatabase.h"
#include "shell/QelDvrClientApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool isInside(const QString& path, const QString& folder) {
  return path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

// The destination as the file system resolves it, links included; empty when its folder is
// missing.
QString resolvedDestination(const QString& destination) {
  const QFileInfo info(destination);
  if (info.exists())
    return info.canonicalFilePath();
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  return folder.isEmpty() ? QString() : folder + u'/' + info.fileName();
}

// Copies one file of the import folder over a file of the program folder, replacing it at once.
bool importFile(const QString& source, const QString& destination, const QString& programDir) {
  const QFileInfo from(source);
  QString error;
  if (from.isSymLink() || !from.isFile()) {
    error = "not a regular file";
  } else if (!isInside(resolvedDestination(destination),
                       QFileInfo(programDir).canonicalFilePath())) {
    error = "the destination lies outside the program folder";
  } else {
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
      error = file.errorString();
    else if (WriteFileAtomically(destination, file.readAll(), &error))
      return true;
  }
  DebugTrace(u"Import CopyFile %s failed\n", source);
  DebugTrace(u"Import: %s\n", error);
  return false;
}

// Keeps the entries of the imported Disk text that are present here; when none is, the first
// recording disk of this machine takes their place.
void correctImportedDisks(const QString& path) {
  CXmlDocument doc;
  if (!doc.LoadFile(path))
    return;
  for (const char* tag : {"Config", "Path", "RecordConfig"})
    if (!doc.FindElement(tag) || !doc.EnterElement())
      return;
  if (!doc.FindElement("Disk"))
    return;
  const QString text = doc.GetData();
  if (text.isEmpty())
    return;
  QStringList kept;
  bool removed = false;
  for (const QString& entry : SplitDiskText(text)) {
    if (IsRecordDiskPresent(RecordDiskFolder(entry)))
      kept << entry;
    else
      removed = true;
  }
  if (!removed)
    return;
  if (kept.isEmpty()) {
    int count = 0;
    QStringList drives;
    GetLocalDiskList(&count, &drives);
    kept << (drives.isEmpty() ? DefaultRecordingFolder() : drives.first());
  }
  if (!doc.SetData(kept.join(kDiskSeparator)) || !doc.SaveFile(path))
    DebugTrace(u"Import: Disk of %s not corrected: %s\n", path, doc.GetResult());
}

} // namespace

BOOL CQelDvrClientApp::ImportConfig() {
  const QString folder = m_strAppPath + QString::fromUtf16(kImportFolderName);
  const QFileInfo info(folder);
  if (info.isSymLink()) { // never followed, only removed
    DebugTrace(u"Import: %s is a link; removed\n", folder);
    QFile::remove(folder);
    return FALSE;
  }
  if (!info.isDir())
    return FALSE;

  const QString settings = QString::fromUtf16(kSystemCfgFileName);
  if (QFileInfo::exists(folder + u'/' + settings) &&
      importFile(folder + u'/' + settings, m_strAppPath + settings, m_strAppPath))
    correctImportedDisks(m_strAppPath + settings);

  const QString database = QString::fromUtf16(kDatabaseFileName);
  if (QFileInfo::exists(folder + u'/' + database) &&
      importFile(folder + u'/' + database, m_strAppPath + database, m_strAppPath)) {
    // A journal left beside the old file would be rolled back into the new one.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
      QFile::remove(m_strAppPath + database + QLatin1String(suffix));
  }

  const QFileInfo maps(folder + QStringLiteral("/Map"));
  if (maps.isDir() && !maps.isSymLink()) {
    const QFileInfoList files =
        QDir(maps.filePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
      QDir().mkpath(m_strAppPath + QStringLiteral("Map"));
      importFile(file.filePath(), m_strAppPath + QStringLiteral("Map/") + file.fileName(),
                 m_strAppPath);
    }
  }

  DeleteDirectoryTree(QFile::encodeName(folder));
  if (!QDir().rmdir(folder))
    DebugTrace(u"Import: %s could not be removed\n", folder);
  return TRUE;
}

void CQelDvrClientApp::CreateRecordFolders() {
  for (const QString& disk : TDiskServer::Instance().GetRecordOptions().Disk) {
    if (!IsRecordDiskPresent(disk))
      continue; // a disk that is not there gets no folders
    MakeDirectoryPath(disk + QStringLiteral("TavmoFile/REAL/Normal/"));
    MakeDirectoryPath(disk + QStringLiteral("TavmoFile/REAL/Alarm/"));
  }
  for (const QString& setting :
       {m_SysConfig.RecordCut, m_SysConfig.Picture, m_SysConfig.DownRecord})
    if (!setting.isEmpty())
      MakeDirectoryPath(SettingsFolderPath(setting));
}
