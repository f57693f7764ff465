// The configuration import at start-up and the recording folders.
//
// The import folder holds what the configuration import of the system settings unpacked:
// "Systemcfg.xml", "SoftData.ini" and map pictures in "Map/". Only regular files are taken, and
// only into places that resolve inside the program folder: a symbolic link, in the import folder
// or in the way of a destination, never leads a copy or a delete elsewhere.
//
// An import replaces nothing before all of it has been checked: the settings file must parse with
// its Config root and hold every key the program reads, the database must open with this
// installation's key, pass the integrity check and hold every table a new database gets. A refused
// import changes nothing; its folder is renamed "SystempConfig.refused-<time>" and the reason is
// traced and shown once the texts are loaded. An accepted one first copies every file it replaces
// into "SystempConfig.replaced-<time>/" (same layout as the import folder).
#include "devadmin/DeviceIdentityCheck.h"
#include "events/DeviceFolders.h"
#include "events/DiskServer.h"
#include "foundation/AtomicWrite.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/FileSystem.h"
#include "foundation/LanTable.h"
#include "foundation/RecordingFolders.h"
#include "foundation/XmlDocument.h"
#include "platform/Folders.h"
#include "platform/Format.h"
#include "shell/ImportedPaths.h"
#include "shell/LocalDatabase.h"
#include "shell/QelDvrClientApp.h"
#include "users/ConfigArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr int kKeptReplacedFolders = 3; // the files of the last imports, newest first
// The whole message of an import that failed half-way and could not put back what it replaced.
constexpr int kImportedInPart = 13858;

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
// When it fails, *error holds the system's words (empty when a check refused it).
bool importFile(const QString& source, const QString& destination, const QString& programDir,
                QString* error) {
  const QFileInfo from(source);
  if (from.isSymLink() || !from.isFile()) {
    DebugTrace(u"Import: %s is not a regular file\n", source);
  } else if (!isInside(resolvedDestination(destination),
                       QFileInfo(programDir).canonicalFilePath())) {
    DebugTrace(u"Import: %s lies outside the program folder\n", destination);
  } else {
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
      *error = file.errorString();
    else if (WriteFileAtomically(destination, file.readAll(), error))
      return true;
  }
  DebugTrace(u"Import CopyFile %s failed\n", source);
  DebugTrace(u"Import: %s\n", *error);
  return false;
}

// A file of the import folder, if there, and the file of the program folder it replaces.
struct ImportedFile {
  QString source;
  QString destination;
  QString asideName; // its name in the folder of replaced files
};

// A settings file that lacks a key the program reads would replace that setting by its default.
LAN_TEXT settingsProblem(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  if (!SystemConfigFileProblem(path).isEmpty())
    return LAN_TEXT(13863, {name});
  if (const QString key = SystemConfigMissingKey(path); !key.isEmpty())
    return LAN_TEXT(13864, {name, key});
  return {};
}

// The tables a new database gets, from the first database script found.
QStringList expectedTables(int languageIndex) {
  for (int index : {languageIndex, 0, 1, 2, 3}) {
    const QString script = DatabaseScriptName(index);
    const QStringList tables =
        script.isEmpty() ? QStringList() : ScriptTableNames(Folders::FindFile(script));
    if (!tables.isEmpty())
      return tables;
  }
  return {};
}

// Why the database cannot replace the one in place; empty when it may.
LAN_TEXT databaseProblem(const QString& path, const QString& name, int languageIndex) {
  const QStringList tables = expectedTables(languageIndex);
  if (tables.isEmpty())
    return LAN_TEXT(13861, {}, QStringLiteral("no database script"));
  QStringList missing;
  if (const QString engine = DatabaseFileProblem(path, DatabasePassword(), tables, &missing);
      !engine.isEmpty())
    return LAN_TEXT(13865, {name}, engine);
  if (!missing.isEmpty())
    return LAN_TEXT(13866, {name, missing.join(QStringLiteral(", "))});
  return {};
}

// Why the import cannot be applied; empty when every file in it may replace what is in place.
LAN_TEXT importProblem(const std::vector<ImportedFile>& files, const QString& settingsName,
                       const QString& databaseName, int languageIndex) {
  for (const ImportedFile& file : files) {
    const QFileInfo info(file.source);
    if (info.isSymLink() || !info.isFile())
      return LAN_TEXT(13862, {file.asideName});
    LAN_TEXT problem;
    if (info.fileName() == settingsName)
      problem = settingsProblem(file.source);
    else if (info.fileName() == databaseName)
      problem = databaseProblem(file.source, databaseName, languageIndex);
    if (!problem.IsEmpty())
      return problem;
  }
  return {};
}

// Why a file would be put outside the program folder (a link in the way); empty when none would.
LAN_TEXT destinationProblem(const std::vector<ImportedFile>& files, const QString& programDir) {
  const QString inside = QFileInfo(programDir).canonicalFilePath();
  for (const ImportedFile& file : files) {
    const QString resolved = resolvedDestination(file.destination);
    if (!resolved.isEmpty() && !isInside(resolved, inside))
      return LAN_TEXT(13867, {file.asideName});
  }
  return {};
}

// Puts back what the files replaced, from the folder of replaced files, and removes what had not
// been there: the import is then as if it had never begun. False when one could not be restored.
bool restoreReplaced(const std::vector<ImportedFile>& files, const QString& aside) {
  bool whole = true;
  for (const ImportedFile& file : files) {
    const QString kept = aside + u'/' + file.asideName;
    QString error;
    if (QFileInfo::exists(kept)) {
      QFile original(kept);
      if (!original.open(QIODevice::ReadOnly) ||
          !WriteFileAtomically(file.destination, original.readAll(), &error)) {
        DebugTrace(u"Import: %s could not be put back: %s\n", file.destination, error);
        whole = false;
      }
    } else if (QFileInfo::exists(file.destination) && !QFile::remove(file.destination)) {
      DebugTrace(u"Import: %s could not be removed\n", file.destination);
      whole = false;
    }
  }
  return whole;
}

// Copies what each file will replace into the folder of replaced files. False when one could not
// be kept: then nothing may be replaced.
bool keepReplaced(const std::vector<ImportedFile>& files, const QString& aside) {
  for (const ImportedFile& file : files) {
    if (!QFileInfo::exists(file.destination))
      continue;
    const QString kept = aside + u'/' + file.asideName;
    if (!QDir().mkpath(QFileInfo(kept).absolutePath()) || !QFile::copy(file.destination, kept)) {
      DebugTrace(u"Import: %s could not be kept aside in %s\n", file.destination, aside);
      return false;
    }
  }
  return true;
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

struct STORED_DEVICE {
  QString name, type, address, port;
};

// The devices of a database, read from a copy: opening the file itself would roll a journal
// beside it into it, which the import keeps aside with the file.
std::map<int, STORED_DEVICE> storedDevices(const QString& path) {
  std::map<int, STORED_DEVICE> devices;
  const QTemporaryDir work;
  const QString copy = work.filePath(QStringLiteral("devices.db"));
  if (!QFileInfo(path).isFile() || !work.isValid() || !QFile::copy(path, copy))
    return devices;
  db::Error e;
  const auto connection =
      db::Connection::Open(copy, DatabasePassword(), db::OpenMode::Existing, &e);
  if (!connection)
    return devices;
  for (db::Recordset rs = connection->Query(
           "SELECT DevID, ServerName, nType, DevIP, DevPort FROM [DevMng]", {}, &e);
       !rs.IsEOF(); rs.MoveNext())
    devices[VariantToInt(rs.Field("DevID"))] = {
        VariantToString(rs.Field("ServerName")), VariantToString(rs.Field("nType")),
        VariantToString(rs.Field("DevIP")), VariantToString(rs.Field("DevPort"))};
  return devices;
}

// The devices that both databases hold (one key, type, address and port) under names of other
// folders: their recordings are kept under the name in place and must follow the imported one,
// unless another imported device records into that folder (an old database's duplicate). A key
// whose camera is at another place now may be another camera: its recordings are not mixed with
// it. Those that stay are told in *shared (folder, the imported device that has the name or key).
std::vector<std::pair<QString, QString>>
renamedByImport(const QString& inPlace, const QString& imported,
                std::vector<std::pair<QString, QString>>* shared) {
  std::vector<std::pair<QString, QString>> renames;
  const std::map<int, STORED_DEVICE> before = storedDevices(inPlace);
  const std::map<int, STORED_DEVICE> after = storedDevices(imported);
  std::vector<DEVICE_IDENTITY> identities;
  for (const auto& [id, device] : after)
    identities.push_back(
        {id, device.name, device.type.toInt(), device.address, device.port.toInt()});
  for (const auto& [id, now] : after) {
    const auto was = before.find(id);
    if (was == before.end())
      continue;
    const QString from = DeviceFolderName(was->second.name), to = DeviceFolderName(now.name);
    if (from == to)
      continue;
    const bool moved = was->second.type != now.type ||
                       was->second.address.trimmed() != now.address.trimmed() ||
                       was->second.port != now.port;
    if (moved)
      shared->emplace_back(from, IdentityHolderText({id, now.name, now.type.toInt(), now.address,
                                                     now.port.toInt()}));
    else if (const IDENTITY_VERDICT held = JudgeDeviceName({id, now.name, 0, {}, 0}, identities))
      shared->emplace_back(from, IdentityHolderText(held.holder));
    else
      renames.emplace_back(from, to);
  }
  return renames;
}

// The settings file and the database waiting in the folder, with the files they replace.
std::vector<ImportedFile> waitingFiles(const QString& folder, const QString& programDir) {
  std::vector<ImportedFile> files;
  for (const QString& name :
       {QString::fromUtf16(kSystemCfgFileName), QString::fromUtf16(kDatabaseFileName)})
    if (const QFileInfo file(folder + u'/' + name); file.exists() || file.isSymLink())
      files.push_back({file.filePath(), programDir + name, name});
  return files;
}

} // namespace

QString CQelDvrClientApp::CheckImportFolder(const QString& folder) const {
  const QString settings = QString::fromUtf16(kSystemCfgFileName);
  const QString database = QString::fromUtf16(kDatabaseFileName);
  const std::vector<ImportedFile> files = waitingFiles(folder, m_strAppPath);
  if (const LAN_TEXT problem = importProblem(files, settings, database, m_nLanguage);
      !problem.IsEmpty())
    return problem.Text();
  // An archive is a whole configuration: half of one would pair with the other half in place.
  for (const QString& name : {settings, database})
    if (std::none_of(files.begin(), files.end(),
                     [&](const ImportedFile& file) { return file.asideName == name; }))
      return LAN_TEXT(13870, {name}).Text();
  const QString repointed = RepointImportedConfiguration(folder, m_strAppPath, DatabasePassword());
  return repointed.isEmpty() ? QString() : LAN_TEXT(13869, {}, repointed).Text();
}

void CQelDvrClientApp::RemoveLeftoversOfKilledRun() const {
  RemoveStaleWriteTemps(m_strAppPath);
  RemoveStaleWriteTemps(m_strAppPath + QStringLiteral("Map"));
  RemoveUnfinishedConfigWork(m_strAppPath);
}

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
  const QString database = QString::fromUtf16(kDatabaseFileName);
  const std::vector<ImportedFile> files = waitingFiles(folder, m_strAppPath);
  std::vector<ImportedFile> maps;
  const QFileInfo mapFolder(folder + QStringLiteral("/Map"));
  if (mapFolder.isDir() && !mapFolder.isSymLink())
    for (const QFileInfo& file :
         QDir(mapFolder.filePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
      maps.push_back({file.filePath(), m_strAppPath + QStringLiteral("Map/") + file.fileName(),
                      QStringLiteral("Map/") + file.fileName()});

  const QString aside = AsideName(folder, QStringLiteral("replaced"));
  std::vector<ImportedFile> replaced = files;
  replaced.insert(replaced.end(), maps.begin(), maps.end());
  LAN_TEXT problem = importProblem(replaced, settings, database, m_nLanguage);
  if (problem.IsEmpty())
    problem = destinationProblem(replaced, m_strAppPath);
  if (problem.IsEmpty() && !keepReplaced(replaced, aside)) {
    problem = LAN_TEXT(13868, {aside});
    QDir(aside).removeRecursively();
  }
  if (!problem.IsEmpty()) {
    RefuseImport(folder, problem);
    return FALSE;
  }

  // The names the imported database gives, read against the database in place before it goes.
  m_ImportedRenames.clear();
  m_ImportSharedFolders.clear();
  for (const ImportedFile& file : files)
    if (file.asideName == database)
      m_ImportedRenames = renamedByImport(file.destination, file.source, &m_ImportSharedFolders);

  // Whole or not at all: a copy that fails puts back every file already replaced.
  std::vector<ImportedFile> done;
  for (const ImportedFile& file : replaced) {
    if (file.asideName.startsWith(QLatin1String("Map/")))
      QDir().mkpath(m_strAppPath + QStringLiteral("Map"));
    QString error;
    if (!importFile(file.source, file.destination, m_strAppPath, &error)) {
      const LAN_TEXT why = WriteProblem(file.destination, error);
      const bool restored = restoreReplaced(done, aside);
      if (restored)
        QDir(aside).removeRecursively();
      m_ImportedRenames.clear();
      m_ImportSharedFolders.clear();
      // Only the folder of replaced files holds the originals when they could not be put back.
      const LAN_TEXT failed(13717, {file.asideName, why});
      RefuseImport(folder, restored
                               ? failed
                               : LAN_TEXT(kImportedInPart, {QString::fromUtf16(kImportFolderName),
                                                            failed, QFileInfo(aside).fileName()}));
      return FALSE;
    }
    done.push_back(file);
  }
  KeepNewestAside(folder, QStringLiteral("replaced"), kKeptReplacedFolders);

  for (const ImportedFile& file : files) {
    if (file.asideName == settings) {
      if (m_strUndecodedConfig.isEmpty())
        m_strUndecodedConfig = KeepUndecodedSystemConfig();
      correctImportedDisks(file.destination);
    } else {
      // A journal left beside the old file would be rolled back into the new one: it goes with
      // the old file.
      for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString journal = file.destination + QLatin1String(suffix);
        if (QFileInfo::exists(journal) && !QFile::rename(journal, aside + u'/' + database + suffix))
          QFile::remove(journal);
      }
    }
  }

  DeleteDirectoryTree(QFile::encodeName(folder));
  if (!QDir().rmdir(folder))
    DebugTrace(u"Import: %s could not be removed\n", folder);
  return TRUE;
}

QString CQelDvrClientApp::ImportRefusalText() const {
  if (m_ImportRefusal.IsEmpty())
    return {};
  if (m_ImportRefusal.id == kImportedInPart) // says itself what was changed and where
    return m_ImportRefusal.Text();
  return LAN_TEXT(13716,
                  {QString::fromUtf16(kImportFolderName), m_ImportRefusal, m_strImportKeptIn})
      .Text();
}

void CQelDvrClientApp::RefuseImport(const QString& folder, const LAN_TEXT& reason) {
  const QString refused = AsideName(folder, QStringLiteral("refused"));
  const bool moved = QFile::rename(folder, refused);
  DebugTrace(u"Import refused: %s\n", reason.Text());
  if (!moved)
    DebugTrace(u"Import: %s could not be renamed\n", folder);
  // Worded once the language tables are loaded, which is after the import.
  m_ImportRefusal = reason;
  m_strImportKeptIn = QFileInfo(moved ? refused : folder).fileName();
}

QStringList CQelDvrClientApp::MoveImportedDeviceFolders(QStringList* apart) {
  const QStringList parents = DeviceFolderParents(
      TDiskServer::Instance().GetRecordOptions(),
      m_SysConfig.Picture.isEmpty() ? QString() : SettingsFolderPath(m_SysConfig.Picture));
  QStringList kept;
  for (const auto& stayed : std::exchange(m_ImportSharedFolders, {}))
    if (std::any_of(parents.begin(), parents.end(), [&](const QString& parent) {
          return QFileInfo(parent + u'/' + stayed.first).isDir();
        }))
      kept << QStringLiteral("%1 (%2)").arg(stayed.first, stayed.second);
  if (m_ImportedRenames.empty())
    return kept;
  // Through names of their own first: two devices may have swapped their names.
  std::vector<std::pair<QString, QString>> second;
  for (const auto& [from, to] : m_ImportedRenames) {
    const QString passing = QStringLiteral(".import-") + QString::number(second.size()) + u'-' + to;
    kept << MoveDeviceFolders(parents, from, passing);
    second.emplace_back(passing, to);
  }
  // A folder that held a new name already is kept apart from it, and said so.
  for (const auto& [passing, to] : second) {
    std::map<QString, QString> held;
    kept << MoveDeviceFolders(parents, passing, to, nullptr, &held);
    for (const auto& [folder, aside] : held)
      if (apart)
        *apart << FormatText(GetLanText(13880), folder, to, aside);
  }
  for (const QString& parent : parents)
    for (const auto& [passing, to] : second)
      QDir(parent).rmdir(DeviceFolderName(passing)); // only when nothing stayed in it
  m_ImportedRenames.clear();
  for (const QString& path : kept)
    DebugTrace(u"Import: %s stayed where it was\n", path);
  return kept;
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
