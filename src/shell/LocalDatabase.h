#pragma once
// The local database file "SoftData.ini" in the program folder: recognising an unusable file,
// building a new one from the SQL script of the interface language, and the rows a new file gets
// from the program itself.
//
// The file is an SQLCipher database keyed with the database password, a setting. A database that
// exists is never deleted or overwritten: a file that is not a database the key opens, one without
// tables (an empty file) and one too damaged to open (truncated, a damaged first page) are renamed
// aside ("SoftData.ini.broken-<time>", ".damaged-<time>") and rebuilt, and the operator told where
// the file was kept and what to do; a database that opens but has damaged pages is told of and
// used for what reads; any other failure to open it (busy, locked, unreadable) is reported and ends
// start-up with the file as it was. A new database
// is built in a temporary file of mode 0600, in one transaction, and renamed into place only when
// the whole script and the default rows went in.
//
// The scripts are UTF-16 text whose first two bytes (the byte-order mark) are skipped; a ';'
// ends a statement and "--" starts a comment that the next '-' ends.

#include "platform/DbConnection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

inline constexpr char16_t kDatabaseFileName[] = u"SoftData.ini";
inline constexpr char16_t kDefaultDatabasePassword[] = u"qvpe7415";
inline constexpr char16_t kDatabasePasswordSetting[] = u"Database/Password";

// The database password: the setting, or the built-in default while it is unset.
QByteArray DatabasePassword();
// "SoftData_cn.ini", "SoftData_en.ini", "SoftData_ptg.ini", "SoftData_ru.ini" for language
// indexes 0 to 3; empty for any other.
QString DatabaseScriptName(int languageIndex);

// The script runner's grammar: the text of a script file, and its statements in order. Text after
// the last ';' is no statement.
QString DecodeSqlScript(const QByteArray& file);
QStringList SplitSqlScript(const QString& text);

// Shows one message of the database start: its text and caption. An empty caption stands for the
// caption of database errors (language text 10122). Without one, database errors go to the
// helpers' error sink and the others to the system's message box.
using DbStartMessage = std::function<void(const QString& text, const QString& caption)>;

enum class DbFileState {
  Usable,       // opened with the key; the connection is given back
  Missing,      // nothing at the path
  NotADatabase, // garbage or another key: to be rebuilt
  Empty,        // no tables at all (an empty file): to be rebuilt
  Damaged,      // too damaged to open: to be rebuilt
  Unavailable,  // busy, locked or unreadable: left alone
};

// The tables that the script file creates, in script order; empty when it cannot be read.
QStringList ScriptTableNames(const QString& scriptPath);
// Why the file at path is no whole database of the program: "" when it opens with the key, passes
// the engine's integrity check and holds every one of the tables (names compared without case).
QString DatabaseFileProblem(const QString& path, const QByteArray& key, const QStringList& tables);

// The names the program gave rows of a new database in one language (the top area, text 10299 of
// the language table; the linkage plans of the script) take the language of languageIndex: the
// database outlives a language change. A name the operator gave stays.
void RenameDefaultNames(db::Connection& connection, int languageIndex);

// What the engine's quick check of an open database finds wrong; "" when nothing.
QString QuickCheckProblem(db::Connection& connection);

// Opens the file at path with the key to see whether it can be used.
DbFileState IsNullDBTable(const QString& path, const QByteArray& key,
                          std::shared_ptr<db::Connection>* usable, db::Error* error,
                          int busyTimeoutMs = 5000);
// Creates an empty database at path (mode 0600), keyed with key.
std::shared_ptr<db::Connection> CreateDatabase(const QString& path, const QByteArray& key,
                                               const DbStartMessage& show);
// Runs the script file's statements on the connection, stopping at the first failure, which it
// shows with "Create db failed". False also when the script holds no statement.
bool RunSqlScript(db::Connection& connection, const QString& scriptPath,
                  const DbStartMessage& show);
// The alarm sound of linkage plans 1 to 10: the program folder's "Sound/Alarm1.wav".
bool SetDefaultTriggerSounds(db::Connection& connection, const QString& programDir,
                             const DbStartMessage& show);
// The HTTP service row: disabled, the first local address, a port that a normal user may open
// (kDefaultHttpPort), the folder "www/" of the program folder.
bool InsertDefaultHttpServer(db::Connection& connection, const QString& localAddress,
                             const QString& programDir, const DbStartMessage& show);

struct LocalDatabaseOptions {
  QString programDir;   // with or without a trailing '/'
  QString scriptPath;   // the language's SQL script
  QByteArray password;  // DatabasePassword() at start-up
  QString localAddress; // the first local address, for the HTTP service row
  DbStartMessage show;  // see DbStartMessage
  int busyTimeoutMs = 5000;
};

struct LocalDatabase {
  std::shared_ptr<db::Connection> connection; // null when start-up must end
  bool created = false;                       // a new database was built
};

// Removes what a start killed while building the database left beside it: "<name>.new-XXXXXX"
// and its journal. Only safe while this program holds the folder. Returns how many went.
int RemoveStaleDatabaseTemps(const QString& path);

// The start's database step: opens the file, or builds it first when it is missing or unusable.
LocalDatabase OpenLocalDatabase(const LocalDatabaseOptions& options);
