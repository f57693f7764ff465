/*
 * Moves the stored paths of an unpacked configuration from the program folder it was exported from
 * to the one that imports it. RepointImportedConfiguration reads the old folder from the settings
 * file, binds both folders into one repoint function and passes that first to the database step,
 * then to the settings step. RepointedPath is the rule for a single path; map pictures follow a
 * rule of their own. Problems travel back as text, and an empty string means success. The settings
 * step ends by writing the new folder into the file, so the old one has to be read beforehand.
 */
#include "shell/ImportedPaths.h"

#include "foundation/DbHelpers.h"
#include "foundation/XmlDom.h"
#include "platform/DbConnection.h"
#include "platform/Folders.h"
#include "shell/LocalDatabase.h"
#include "shell/SystemConfig.h"
#include "users/ConfigArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

// The database columns that hold a path, each with its table's key.
struct PathColumn {
  const char* table;
  const char* column;
  const char* key;
};
// MapMng is not in this table because its column does not go through repoint: repointDatabase
// gives it a rule that ignores the old folder.
constexpr PathColumn kPathColumns[] = {
    {"Trigger", "AlarmSoundFile", "ID"},
    {"DevMng", "SoundFile", "DevID"},
    {"HTTPSERVER", "HttpHomePath", "ID"},
};

// The settings whose element text is one path.
constexpr const char* kPathSettings[] = {"Picture", "DownRecord", "RecordCut"};
// The attributes of each "language" element that name a file.
constexpr const char* kPathAttributes[] = {"path", "OperationPath"};

// The attribute of an element, which becomes the current one.
QString attributeOf(CXmlDocument& doc, int element, const char* name) {
  // Moving the current element is relied on: repointSettings calls SetAttribute right after this
  // and so writes to the same element.
  return doc.GotoElement(element) ? doc.GetAttribute(QLatin1String(name)) : QString();
}

using Repoint = std::function<QString(const QString&)>;

// Rewrites each row of one column through repoint; the rows that did not change stay untouched.
bool repointColumn(db::Connection& connection, const char* table, const char* column,
                   const char* key, const Repoint& repoint, db::Error* error) {
  // Table and column names cannot be bound as SQL parameters, so they are put into the text; the
  // values further down are bound. The brackets let Trigger, an SQL keyword, stand as a table
  // name.
  db::Recordset rows =
      connection.Query(QStringLiteral("select %1, %2 from [%3]")
                           .arg(QLatin1String(key), QLatin1String(column), QLatin1String(table)),
                       {}, error);
  if (!rows.IsOpen())
    return false;
  const QString update = QStringLiteral("update [%1] set %2 = ? where %3 = ?")
                             .arg(QLatin1String(table), QLatin1String(column), QLatin1String(key));
  for (; !rows.IsEOF(); rows.MoveNext()) {
    const QString stored = VariantToString(rows.Field(QLatin1String(column)));
    const QString repointed = repoint(stored);
    if (repointed != stored &&
        !connection.Execute(update, {repointed, rows.Field(QLatin1String(key))}, error))
      return false;
  }
  return true;
}

QString repointDatabase(const QString& path, const QByteArray& key, const QString& programDir,
                        const Repoint& repoint) {
  db::Error error;
  const std::shared_ptr<db::Connection> connection =
      db::Connection::Open(path, key, db::OpenMode::Existing, &error);
  if (!connection)
    return error.message;
  // One transaction spans all the columns, and each failure returns before Commit, so a half-moved
  // set of paths is never committed. Being declared after the connection, it is also destroyed
  // before it.
  db::Transaction transaction(*connection, &error);
  if (!transaction.IsActive())
    return error.message;
  // The pictures come along in the archive's "Map/".
  const QString mapFolder = Folders::Join(programDir, QStringLiteral("Map/"));
  // Keeps the file name alone, whatever folder the picture came from: "C:\maps\a.png" becomes
  // "a.png" under "Map/". Backslashes are turned first so that a Windows path splits too. A value
  // without a file name, such as "maps/", stays as stored.
  const Repoint toMapFolder = [&](const QString& stored) {
    const QString name = QFileInfo(QString(stored).replace(u'\\', u'/')).fileName();
    return name.isEmpty() ? stored : mapFolder + name;
  };
  if (!repointColumn(*connection, "MapMng", "MapPath", "MapID", toMapFolder, &error))
    return error.message;
  for (const PathColumn& c : kPathColumns)
    if (!repointColumn(*connection, c.table, c.column, c.key, repoint, &error))
      return error.message;
  return transaction.Commit(&error) ? QString() : error.message;
}

// The settings file's paths. A file with bytes that do not decode is not written over.
QString repointSettings(const QString& path, const QString& programDir, const QString& oldFolder,
                        const Repoint& repoint) {
  CXmlDocument doc;
  bool lossless = false;
  if (!LoadXmlDocument(doc, true, path.toUtf8(), &lossless))
    return QStringLiteral("%1 cannot be read: %2").arg(QFileInfo(path).fileName(), doc.GetResult());
  const int root = doc.Element(0).firstChild;
  // Nothing has to move when the folder is unknown or the same. This comes before the lossless
  // test, so a file with undecodable bytes is refused only when it would be rewritten.
  if (oldFolder.isEmpty() || QDir::cleanPath(oldFolder) == QDir::cleanPath(programDir))
    return {};
  if (!lossless)
    return QStringLiteral("%1 holds text that cannot be read").arg(QFileInfo(path).fileName());
  for (const char* tag : kPathSettings) {
    const int element = FindFirstElementByTag(doc, QLatin1String(tag));
    if (element && doc.GotoElement(element))
      SetFirstElementText(doc, QLatin1String(tag), repoint(doc.GetData()));
  }
  if (const int disk = FindFirstElementByTag(doc, QStringLiteral("Disk"));
      disk && doc.GotoElement(disk)) {
    // The entries are moved one by one because RepointedPath matches at the start of its text; on
    // the joined list it could change the first entry at most.
    QStringList entries = SplitDiskText(doc.GetData());
    for (QString& entry : entries)
      entry = repoint(entry);
    SetFirstElementText(doc, QStringLiteral("Disk"), entries.join(kDiskSeparator));
  }
  for (const int language : FindElementsByTag(doc, QStringLiteral("language")))
    for (const char* attribute : kPathAttributes)
      if (const QString name = attributeOf(doc, language, attribute); !name.isEmpty())
        doc.SetAttribute(QLatin1String(attribute), repoint(name));
  // The loops above moved the current element, so the root is selected again. With the new folder
  // recorded there, a second run finds old and new equal and returns early.
  if (doc.GotoElement(root))
    doc.SetAttribute(QLatin1String(kExportedFolderAttribute), programDir);
  return doc.SaveFile(path) ? QString() : doc.GetResult();
}

// The folder the export named, from the settings file; empty when it names none.
QString exportedFolder(const QString& settings) {
  CXmlDocument doc;
  if (!QFileInfo::exists(settings) || !LoadXmlDocument(doc, true, settings.toUtf8()))
    return {};
  return attributeOf(doc, doc.Element(0).firstChild, kExportedFolderAttribute);
}

} // namespace

// With "/opt/a" moving to "/opt/b", "/opt/a/www/" becomes "/opt/b/www/", while "/opt/ab/x" stays
// because the comparison includes the '/' after the folder. Cleaning first also resolves "..", so
// "/opt/a/../x" counts as outside. A path that does not move is returned exactly as stored, which
// lets repointColumn skip its row.
QString RepointedPath(const QString& oldFolder, const QString& newFolder, const QString& stored) {
  const QString from = QDir::cleanPath(oldFolder);
  const QString to = QDir::cleanPath(newFolder);
  // A folder that is no absolute folder below the root holds nothing that could be moved.
  if (!from.startsWith(u'/') || from == u'/' || !to.startsWith(u'/') || from == to ||
      !stored.startsWith(u'/'))
    return stored;
  const QString path = QDir::cleanPath(stored);
  if (path != from && !path.startsWith(from + u'/'))
    return stored;
  QString repointed = to + path.mid(from.size());
  if (stored.endsWith(u'/') && !repointed.endsWith(u'/'))
    repointed += u'/';
  return repointed;
}

QString RepointImportedConfiguration(const QString& folder, const QString& programDir,
                                     const QByteArray& databaseKey) {
  const QString settings = folder + u'/' + QString::fromUtf16(kSystemCfgFileName);
  const QString database = folder + u'/' + QString::fromUtf16(kDatabaseFileName);
  // Empty when the settings file is absent or names no folder; RepointedPath then returns its
  // input, and in the database only the map pictures can change.
  const QString oldFolder = exportedFolder(settings);
  const Repoint repoint = [&](const QString& stored) {
    return RepointedPath(oldFolder, programDir, stored);
  };
  // The database goes first: if it fails, the settings file has not been touched and still names
  // the old folder.
  if (QFileInfo::exists(database))
    if (const QString problem = repointDatabase(database, databaseKey, programDir, repoint);
        !problem.isEmpty())
      return QStringLiteral("the paths of %1 cannot be changed: %2")
          .arg(QFileInfo(database).fileName(), problem);
  if (QFileInfo::exists(settings))
    return repointSettings(settings, programDir, oldFolder, repoint);
  return {};
}
