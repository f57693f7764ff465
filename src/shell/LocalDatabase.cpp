/*
 * Opens the program's database at start-up and builds a new one when there is none that can be
 * used. OpenLocalDatabase clears leftovers, lets IsNullDBTable classify the file, and then returns
 * its connection, gives up, or moves the file aside and builds. Building fills a temporary file
 * inside one transaction and renames it into place, after which the database is opened again under
 * its real name. The script parser serves that build and also the lookups of table and plan names.
 * Messages on the way go to the caller's sink when there is one.
 */
#include "shell/LocalDatabase.h"

#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/FileSystem.h"
#include "foundation/LanTable.h"
#include "platform/Folders.h"
#include "platform/Format.h"
#include "platform/SettingsStore.h"
#include "servers/HttpServerConfig.h"
#include "widgets/MyMessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <map>
#include <vector>

namespace {

void show(const DbStartMessage& sink, const QString& text, const QString& caption = {}) {
  if (sink)
    sink(text, caption);
  else if (caption.isEmpty())
    ReportDbError(text);
  else
    MyMessageBox::Show(text, caption, 0);
}

// The script, the default rows and the commit, on the new file.
bool fill(db::Connection& connection, const LocalDatabaseOptions& o) {
  db::Error e;
  // RunSqlScript and the steps after it open no transaction themselves, so this one covers them
  // all. A false return leaves it uncommitted, and build then discards the file.
  db::Transaction transaction(connection, &e);
  if (!transaction.IsActive()) {
    show(o.show, e.message);
    return false;
  }
  // The script has to run first: the file is new, so the tables that the next two steps write to
  // can come from nowhere else.
  if (!RunSqlScript(connection, o.scriptPath, o.show))
    return false;
  // The result is not tested because it is always true; a missing default sound does not stop the
  // build.
  SetDefaultTriggerSounds(connection, o.programDir, o.show);
  if (!InsertDefaultHttpServer(connection, o.localAddress, o.programDir, o.show))
    return false;
  if (!transaction.Commit(&e)) {
    show(o.show, e.message);
    return false;
  }
  return true;
}

// Builds the database in a temporary file beside path and renames it into place.
bool build(const QString& path, const LocalDatabaseOptions& o) {
  // Standing in the same folder as path keeps the later rename within one file system.
  // RemoveStaleDatabaseTemps looks for this name pattern, so the two must change together.
  QTemporaryFile temp(path + ".new-XXXXXX");
  if (!temp.open()) {
    show(o.show, QString("%1: %2").arg(temp.fileName(), temp.errorString()));
    show(o.show, "Create database fail !", "Warning");
    return false;
  }
  const QString tempPath = temp.fileName();
  // Closing gives up the handle but not the ownership: temp still deletes its file when it is
  // destroyed, which cleans up after the early returns below.
  temp.close();
  bool filled = false;
  {
    const auto connection = CreateDatabase(tempPath, o.password, o.show);
    if (!connection) {
      show(o.show, "Create database fail !", "Warning");
      return false;
    }
    // The result is kept instead of returned at once, so that the connection is closed before the
    // journal is removed.
    filled = fill(*connection, o);
  } // closed before the rename
  // SQLite names its rollback journal after the database file, and temp knows only its own file,
  // so the journal is removed by hand.
  QFile::remove(tempPath + "-journal");
  if (!filled)
    return false;
  // From here temp no longer deletes the file, which is why the failed rename below has to remove
  // it itself.
  temp.setAutoRemove(false);
  QFile placed(tempPath);
  if (!placed.rename(path)) { // never over a file that appeared meanwhile
    show(o.show, QString("%1: %2").arg(path, placed.errorString()));
    QFile::remove(tempPath);
    return false;
  }
  DebugTrace(u"Created database %s\n", path);
  return true;
}

// What the operator reads when the file was kept aside: what was wrong and what to do. The
// English words stand in while no language table is loaded.
QString UnusableDatabaseText(DbFileState state, const QString& name, const QString& reason,
                             const QString& aside) {
  // A translated text replaces the whole English format, so it must take the same arguments in the
  // same order.
  const auto words = [](int id, const char* english) {
    const QString text = GetLanText(id);
    return text.isEmpty() ? QString::fromUtf8(english) : text;
  };
  if (state == DbFileState::Damaged)
    return FormatText(
        words(13601, "\"%s\" is damaged (%s) and cannot be opened. It was kept as \"%s\" and a "
                     "new, empty database takes its place: the devices, users and logs of the old "
                     "one are not in it. To get them back, close the program and put a copy of "
                     "the database in its place, or import a configuration export."),
        name, reason, aside);
  // No reason is passed here: IsNullDBTable reports Empty only when its query succeeded, so there
  // is no error text to show.
  if (state == DbFileState::Empty)
    return FormatText(words(13602, "\"%s\" was empty: it held no tables. It was kept as \"%s\" "
                                   "and a new database takes its place."),
                      name, aside);
  // Reached for NotADatabase. SQLCipher reports a wrong key and a file that is no database in the
  // same way, so the text has to name both.
  return FormatText(
      words(13604, "\"%s\" could not be opened with the database key (%s): it is not a database, "
                   "or it was made with another database password. It was kept as \"%s\" and a "
                   "new database takes its place: the devices, users and logs of the old one are "
                   "not in it. To get them back, close the program and put a copy of this "
                   "installation's database in its place, set the database password it was made "
                   "with, or import a configuration export."),
      name, reason, aside);
}

} // namespace

int RemoveStaleDatabaseTemps(const QString& path) {
  const QFileInfo info(path);
  const QString name = info.fileName();
  // Exactly six characters are matched, the length of the random part that QTemporaryFile fills
  // in, so a file such as "SoftData.ini.new-copy" is left alone.
  const QString any6 = QString(6, u'?');
  const QStringList patterns = {name + ".new-" + any6, name + ".new-" + any6 + "-journal"};
  int removed = 0;
  for (const QFileInfo& stale : info.dir().entryInfoList(patterns, QDir::Files | QDir::Hidden)) {
    if (QFile::remove(stale.filePath())) {
      DebugTrace(u"Removed the stale temporary file %s\n", stale.filePath());
      ++removed;
    }
  }
  return removed;
}

QByteArray DatabasePassword() {
  return SettingsStore::value(QString::fromUtf16(kDatabasePasswordSetting),
                              QString::fromUtf16(kDefaultDatabasePassword))
      .toString()
      .toUtf8();
}

QString DatabaseScriptName(int languageIndex) {
  // The position is the language index. RenameDefaultNames pairs these scripts with its language
  // tables by that index, so both arrays must keep the same order.
  static const char* const names[] = {"SoftData_cn.ini", "SoftData_en.ini", "SoftData_ptg.ini",
                                      "SoftData_ru.ini"};
  return languageIndex >= 0 && languageIndex < 4 ? QString(names[languageIndex]) : QString();
}

QString DecodeSqlScript(const QByteArray& file) {
  if (file.size() < 2)
    return {};
  // The first two bytes are skipped without being looked at, and an odd last byte is dropped: 7
  // bytes give (7 - 2) / 2 = 2 characters.
  const qsizetype units = (file.size() - 2) / 2;
  QString text(units, Qt::Uninitialized);
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.constData()) + 2;
  // The low byte comes first, so the bytes 41 00 give U+0041, whatever the byte order of the
  // machine.
  for (qsizetype i = 0; i < units; ++i)
    text[i] = QChar(char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
  return text;
}

// Cuts at each ';' outside a comment and passes the piece through statement(). For "x;-- y;z -w;q"
// the results are "x" and " y;z -w": the ';' after y lies in a comment, the single '-' ends that
// comment, and "q" has no ';' after it.
QStringList SplitSqlScript(const QString& text) {
  // A statement keeps its comments, less each "--" and the character after it.
  auto statement = [](const QString& raw) {
    QString s;
    s.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
      if (raw[i] == u'-' && i + 1 < raw.size() && raw[i + 1] == u'-') {
        if (i + 2 < raw.size())
          s += u' ';
        // With the loop's own step this passes three characters, so "x--yz" becomes "x z". The
        // space keeps the words on either side apart.
        i += 2;
        continue;
      }
      s += raw[i];
    }
    return s;
  };
  QStringList statements;
  bool comment = false;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (comment) {
      comment = c != u'-';
    } else if (c == u'-' && i + 1 < text.size() && text[i + 1] == u'-') {
      comment = true;
      // Steps over the second '-', which would otherwise end the comment it has just opened.
      ++i;
    } else if (c == u';') {
      statements << statement(text.mid(start, i - start));
      start = i + 1;
    }
  }
  return statements;
}

QStringList ScriptTableNames(const QString& scriptPath) {
  // Anchored at the start of a statement, so the words further inside one do not count. The
  // optional '[' stays out of the capture: "create table [Trigger](" gives "Trigger".
  static const QRegularExpression create(R"(^\s*create\s+table\s+\[?(\w+))",
                                         QRegularExpression::CaseInsensitiveOption);
  QFile file(scriptPath);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QStringList names;
  for (const QString& sql : SplitSqlScript(DecodeSqlScript(file.readAll())))
    if (const QRegularExpressionMatch m = create.match(sql); m.hasMatch())
      names << m.captured(1);
  return names;
}

namespace {

// The names the script gives the linkage plans, by plan id.
std::map<int, QString> ScriptPlanNames(const QString& scriptPath) {
  // Matches only inserts that name exactly ID and Name in that order, such as "insert into
  // [Trigger](ID,Name) values(3,'Door')", which gives 3 and "Door". Should an id occur twice, the
  // later name wins.
  static const QRegularExpression insert(
      R"(^\s*insert\s+into\s+\[?Trigger\]?\s*\(\s*ID\s*,\s*Name\s*\)\s*values\s*\(\s*(\d+)\s*,\s*'([^']*)'\s*\))",
      QRegularExpression::CaseInsensitiveOption);
  std::map<int, QString> names;
  QFile file(scriptPath);
  if (!file.open(QIODevice::ReadOnly))
    return names;
  for (const QString& sql : SplitSqlScript(DecodeSqlScript(file.readAll())))
    if (const QRegularExpressionMatch m = insert.match(sql); m.hasMatch())
      names[m.captured(1).toInt()] = m.captured(2);
  return names;
}

} // namespace

// Collects the default names of all the languages, then replaces those of the other languages with
// the ones of languageIndex. The old name is part of each condition, so a row changes only while
// it still bears another language's default. An index outside the table changes nothing.
void RenameDefaultNames(db::Connection& connection, int languageIndex) {
  static const char* const tables[] = {"LanTable-cn.xml", "LanTable-en.xml", "LanTable-ptg.xml",
                                       "LanTable-ru.xml"};
  if (languageIndex < 0 || languageIndex >= int(std::size(tables)))
    return;
  std::vector<QString> areas(std::size(tables));
  std::vector<std::map<int, QString>> plans(std::size(tables));
  for (size_t i = 0; i < std::size(tables); ++i) {
    CLanTable table;
    // A language table that does not load leaves its area name empty, and the loop below skips
    // empty names.
    if (table.Load(QString::fromLatin1(tables[i])))
      table.Lookup(10299, areas[i]);
    plans[i] = ScriptPlanNames(Folders::FindFile(DatabaseScriptName(int(i))));
  }
  const auto own = size_t(languageIndex);
  for (size_t i = 0; i < std::size(tables); ++i) {
    if (i == own)
      continue;
    if (!areas[i].isEmpty() && !areas[own].isEmpty() && areas[i] != areas[own])
      connection.Execute(QStringLiteral("update AreaMng set AreaName = ? where ParentAreaID = 0 "
                                        "and AreaName = ?"),
                         {areas[own], areas[i]});
    // Plans are matched by id as well as by name, so a default name that the operator gave to a
    // different plan is not touched.
    for (const auto& [id, name] : plans[i])
      if (const auto mine = plans[own].find(id); mine != plans[own].end() && mine->second != name)
        connection.Execute(
            QStringLiteral("update [Trigger] set Name = ? where ID = ? and Name = ?"),
            {mine->second, id, name});
  }
}

// Two results come back: the returned text tells of a file that fails to open, to be read or to
// pass the check, while absent tables are appended to missing and leave the text empty. A caller
// has to look at both, and missing must point to a list.
QString DatabaseFileProblem(const QString& path, const QByteArray& key, const QStringList& tables,
                            QStringList* missing) {
  db::Error e;
  const auto connection = db::Connection::Open(path, key, db::OpenMode::Existing, &e);
  if (!connection)
    return e.message;
  db::Recordset check = connection->Query("pragma integrity_check", {}, &e);
  if (e)
    return e.message;
  // A sound database gives the single row "ok"; otherwise the first row, the first problem found,
  // is the one returned.
  const QString verdict = VariantToString(check.Field("integrity_check"));
  if (verdict != "ok")
    return verdict;
  // Held and wanted names are both lowered, because SQLite treats table names without regard to
  // case.
  QStringList held;
  for (db::Recordset rs =
           connection->Query("select name from sqlite_master where type = 'table'", {}, &e);
       !rs.IsEOF(); rs.MoveNext())
    held << VariantToString(rs.Field("name")).toLower();
  if (e)
    return e.message;
  for (const QString& table : tables)
    if (!held.contains(table.toLower()))
      *missing << table;
  return {};
}

QString QuickCheckProblem(db::Connection& connection) {
  db::Error e;
  QStringList found;
  // The engine names the column of either check "integrity_check"; the first rows tell enough.
  for (db::Recordset rs = connection.Query("pragma quick_check(3)", {}, &e); !rs.IsEOF();
       rs.MoveNext())
    found << VariantToString(rs.Field(rs.FieldNames().value(0)));
  // The fallback text matters because OpenLocalDatabase takes an empty result to mean that nothing
  // is wrong.
  if (e)
    return e.message.isEmpty() ? QStringLiteral("the check failed") : e.message;
  return found == QStringList{"ok"} ? QString() : found.join("; ");
}

// Both output pointers may be null. The connection is handed over only for Usable; otherwise it is
// released on return, before OpenLocalDatabase renames the file.
DbFileState IsNullDBTable(const QString& path, const QByteArray& key,
                          std::shared_ptr<db::Connection>* usable, db::Error* error,
                          int busyTimeoutMs) {
  const QFileInfo info(path);
  // exists() follows links, so a link whose target is gone needs the second test. It is not
  // Missing, which would start a build at a name already taken, but goes on to the open attempt.
  if (!info.exists() && !info.isSymLink())
    return DbFileState::Missing;
  db::Error e;
  auto connection = db::Connection::Open(path, key, db::OpenMode::Existing, &e, busyTimeoutMs);
  bool empty = false;
  if (connection) {
    // A truncated file can open and fail at its first read.
    const db::Recordset tables =
        connection->Query("select * from sqlite_master where type = 'table'", {}, &e);
    // No rows count as empty only when the query succeeded; after an error the count proves
    // nothing about the file.
    empty = !e && tables.RecordCount() == 0;
  }
  if (e || empty) {
    if (error)
      *error = e;
    // Empty is tested first, as no error code is set in that case. Any code not named here falls
    // to Unavailable, the state that leaves the file where it is, so an unfamiliar error does not
    // lead to a rebuild.
    return empty                         ? DbFileState::Empty
           : e.code == db::kErrorNotADb  ? DbFileState::NotADatabase
           : e.code == db::kErrorCorrupt ? DbFileState::Damaged
                                         : DbFileState::Unavailable;
  }
  if (usable)
    *usable = connection;
  return DbFileState::Usable;
}

std::shared_ptr<db::Connection> CreateDatabase(const QString& path, const QByteArray& key,
                                               const DbStartMessage& sink) {
  db::Error e;
  auto connection = db::Connection::Open(path, key, db::OpenMode::Create, &e);
  if (!connection) {
    DebugTrace(u"++++++++++++CQelDvrClientApp::CreateDatabase Error= %d++++++++++++++++++\n",
               e.code);
    show(sink, e.message);
  }
  return connection;
}

bool RunSqlScript(db::Connection& connection, const QString& scriptPath,
                  const DbStartMessage& sink) {
  QFile file(scriptPath);
  if (!file.open(QIODevice::ReadOnly)) {
    show(sink, QString("%1: %2").arg(scriptPath, file.errorString()));
    return false;
  }
  bool ran = false;
  for (const QString& sql : SplitSqlScript(DecodeSqlScript(file.readAll()))) {
    // Blank pieces, as between two ';' in a row, are passed over and do not count as a statement
    // that ran.
    if (sql.trimmed().isEmpty())
      continue;
    DebugTrace(u"Create Table[%s]\n", sql);
    db::Error e;
    if (!connection.Execute(sql, {}, &e)) {
      show(sink, e.message);
      show(sink, "Create db failed");
      return false;
    }
    ran = true;
  }
  return ran;
}

bool SetDefaultTriggerSounds(db::Connection& connection, const QString& programDir,
                             const DbStartMessage& sink) {
  // The path is built on the program folder, so AlarmSoundFile is among the columns that
  // RepointImportedConfiguration moves on an import.
  const QString sound = Folders::Join(programDir, "Sound/Alarm1.wav");
  // An id without a row is no error: the update then changes nothing.
  for (int id = 1; id <= 10; ++id) {
    db::Error e;
    if (!connection.Execute("update trigger set SoundType= '1', AlarmSoundFile=? where ID = ?",
                            {sound, id}, &e))
      show(sink, e.message); // the next row is tried all the same
  }
  return true;
}

bool InsertDefaultHttpServer(db::Connection& connection, const QString& localAddress,
                             const QString& programDir, const DbStartMessage& sink) {
  db::Error e;
  // The loopback address stands in when no local address is known, so the row never holds an empty
  // one.
  const QString address = localAddress.isEmpty() ? QString("127.0.0.1") : localAddress;
  if (connection.Execute("insert into HTTPSERVER(EnableServer,HttpSvrIP,ListenPort,HttpHomePath) "
                         "values(?,?,?,?)",
                         {0, address, kDefaultHttpPort, Folders::Join(programDir, "www/")}, &e))
    return true;
  show(sink, e.message);
  return false;
}

LocalDatabase OpenLocalDatabase(const LocalDatabaseOptions& o) {
  const QString path = Folders::Join(o.programDir, QString::fromUtf16(kDatabaseFileName));
  RemoveStaleDatabaseTemps(path); // no other program has the folder: they are from a killed start
  std::shared_ptr<db::Connection> connection;
  db::Error e;
  const DbFileState state = IsNullDBTable(path, o.password, &connection, &e, o.busyTimeoutMs);
  switch (state) {
  case DbFileState::Usable:
    // IsNullDBTable sets the connection whenever it returns Usable, so it can be dereferenced
    // here. Damage found by the check is only reported; the connection is returned all the same.
    if (const QString damage = QuickCheckProblem(*connection); !damage.isEmpty())
      show(o.show, QString("\"%1\" is damaged (%2). The program goes on with what can be read; "
                           "keep a copy of the file before anything else is changed.")
                       .arg(QFileInfo(path).fileName(), damage));
    return {connection, false};
  case DbFileState::Unavailable: show(o.show, e.message); return {};
  case DbFileState::NotADatabase:
  case DbFileState::Empty:
  case DbFileState::Damaged: {
    const QString aside = AsideName(path, state == DbFileState::Damaged ? "damaged" : "broken");
    // QFile::rename does not replace an existing file, so an earlier copy kept aside survives. If
    // the move fails, start-up ends with the file still in its place.
    if (!QFile::rename(path, aside)) {
      show(o.show, QString("%1: cannot be moved aside").arg(path));
      return {};
    }
    DebugTrace(u"Database %s is unusable (%s); moved to %s\n", path, e.message, aside);
    // Shown after the rename, so the message names a copy that is really there. Control then goes
    // on to the build, as it does for Missing.
    show(o.show, UnusableDatabaseText(state, QFileInfo(path).fileName(), e.message,
                                      QFileInfo(aside).fileName()));
    break;
  }
  case DbFileState::Missing: break;
  }
  if (!build(path, o))
    return {};
  // The build closed its connection before renaming the file, so the database is opened afresh
  // under its final name, now with the caller's busy timeout.
  connection = db::Connection::Open(path, o.password, db::OpenMode::Existing, &e, o.busyTimeoutMs);
  if (!connection) {
    show(o.show, e.message);
    return {};
  }
  return {connection, true};
}
