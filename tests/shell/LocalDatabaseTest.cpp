/*
 * Runs the start-up of the program's local database against real files in a temporary folder and
 * reads back the tables, rows, leftover files and operator messages. OpenLocalDatabase takes its
 * folder, script, key and message callback from one options struct, so each test changes just the
 * field it is about. The script tests go one level lower and check the splitting, decoding and
 * running of the SQL text that a new database is built from. Several tests close one connection
 * before the next open or before they read the file's bytes, and their inner scopes and reset
 * calls exist for that.
 */
#include "shell/LocalDatabase.h"

#include "platform/SettingsStore.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sys/stat.h>

namespace {

// The order is the language index that DatabaseScriptName takes and RenameDefaultNames shares: 1
// is English and 3 is Russian. Reordering the names breaks both uses.
const QString kScripts[] = {"SoftData_cn.ini", "SoftData_en.ini", "SoftData_ptg.ini",
                            "SoftData_ru.ini"};

QString resource(const QString& name) { return QString(VZ_RESOURCE_DIR) + "/" + name; }

// Builds a script file as UTF-16 with its byte order mark, the low byte of each unit first: 'Ж'
// (U+0416) becomes the bytes 16 04.
QByteArray utf16Script(const QString& text) {
  QByteArray bytes("\xFF\xFE", 2);
  for (const QChar c : text) {
    bytes += char(c.unicode() & 0xFF);
    bytes += char(c.unicode() >> 8);
  }
  return bytes;
}

// A file that cannot be opened reads as empty bytes, the same as a file of length zero.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces what the file held. The QFile closes on return, so the bytes are on disk before the
// caller opens the database. A failed ASSERT leaves only this helper; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Every row of a query as "column=value" texts.
std::vector<std::map<QString, QString>> rows(db::Connection& c, const QString& sql) {
  // One map for each row, in the query's order. Callers read it with at(), so a column the query
  // does not return throws and fails the test instead of passing for an empty text.
  std::vector<std::map<QString, QString>> out;
  for (db::Recordset rs = c.Query(sql); !rs.IsEOF(); rs.MoveNext()) {
    std::map<QString, QString> row;
    for (const QString& name : rs.FieldNames())
      row[name] = rs.Field(name).toString();
    out.push_back(row);
  }
  return out;
}

// Each test gets its own object, and so a fresh folder, fresh options and an empty message list. A
// test that starts the database several times must clear the messages itself if it counts them per
// start.
class LocalDatabaseTest : public testing::Test {
protected:
  void SetUp() override {
    // An apostrophe and a non-Latin name in the program folder must reach the rows unchanged.
    home = dir.path() + QString::fromUtf8("/O'Neil's Камера/");
    // The folder has to exist before the database is opened; a start in a missing folder fails, as
    // AFileThatCannotBeCreatedEndsTheStart checks.
    ASSERT_TRUE(QDir().mkpath(home));
    options.programDir = home;
    // The English script is the default, and the tests that expect names such as "Linkage plan 1"
    // or rename them from English rest on it.
    options.scriptPath = resource("SoftData_en.ini");
    options.password = "test-key";
    // An address reserved for documentation. It must come back as HttpSvrIP in the HTTPSERVER row
    // of a new database.
    options.localAddress = "192.0.2.7";
    // No waiting for a lock, so the test that holds an exclusive lock is answered at once.
    options.busyTimeoutMs = 0;
    // Stands in for the message box. A caption is put in front of the text, so the caption
    // "Warning" with the text "Create database fail !" is kept as "Warning: Create database fail
    // !".
    options.show = [this](const QString& text, const QString& caption) {
      messages << (caption.isEmpty() ? text : caption + ": " + text);
    };
  }
  // The file is an SQLite database in spite of its extension.
  QString dbPath() const { return home + "SoftData.ini"; }
  // QDir sorts the entries by name, so the expected lists must be written in that order. Folders
  // are listed too, which lets a test put a folder in the file's place.
  QStringList folder() const {
    return QDir(home).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  }

  // Declared first and so destroyed last of these members; its destructor deletes the folder with
  // everything the test left in it.
  QTemporaryDir dir;
  QString home;
  LocalDatabaseOptions options;
  QStringList messages;
};

} // namespace

// The table pins how "--" and ";" act on each other. From "--" on, a ";" ends no statement until
// another "-" has come. In "A;--x;y-B;" the ";" after x therefore stays in the text, the "-"
// before B ends the hiding, and the last ";" closes the statement " ;y-B", with "--x" turned into
// one space.
TEST(SqlScript, StatementsFollowTheRunnersGrammar) {
  const struct {
    const char* text;
    QStringList statements;
  } cases[] = {
      {"A;--x;y-B;", {"A", " ;y-B"}},
      {"A;--x;y;B;", {"A"}}, // a comment without '-' hides every later ';'
      {"A;B", {"A"}},        // text after the last ';' is no statement
      {"no statement", {}},
      {"", {}},
      {"A--b-c;", {"A -c"}},
      {"x;;y;", {"x", "", "y"}},
      {"s\r\n;t--;", {"s\r\n"}}, // "--" just before the ";" hides it
  };
  for (const auto& c : cases)
    EXPECT_EQ(SplitSqlScript(QString::fromUtf8(c.text)), c.statements) << c.text;

  // The byte order mark must not reach the text, or it would become part of the first statement.
  EXPECT_EQ(DecodeSqlScript(utf16Script(QString::fromUtf8("Ж;"))), QString::fromUtf8("Ж;"));
  // The literal is split because "\xFEA" would be read as one hex escape. The length is given
  // because the zero byte would otherwise end the data early. The five bytes are the mark, one
  // full unit for 'A' and a single 'B' byte, which is dropped.
  EXPECT_EQ(DecodeSqlScript(QByteArray("\xFF\xFE"
                                       "A\0B",
                                       5)),
            "A")
      << "a lone last byte";
  // One byte is too short for a mark or a character and gives an empty text, not an error.
  EXPECT_EQ(DecodeSqlScript(QByteArray("\xFF")), "");
}

// An index outside 0 to 3 gives an empty name. The built-in key is checked before a setting is
// stored, because a stored one takes its place and is returned as UTF-8 bytes.
TEST(SqlScript, NamesAndPassword) {
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(DatabaseScriptName(i), kScripts[i]);
  EXPECT_EQ(DatabaseScriptName(4), "");
  EXPECT_EQ(DatabaseScriptName(-1), "");
  EXPECT_EQ(DatabasePassword(), "qvpe7415");
  SettingsStore::setValue("Database/Password", QString::fromUtf8("пароль"));
  EXPECT_EQ(DatabasePassword(), QString::fromUtf8("пароль").toUtf8());
  // Settings outlive this test, so the key is removed again; otherwise a later read of the
  // password would still get it.
  SettingsStore::remove("Database/Password");
}

TEST_F(LocalDatabaseTest, NewFolderGetsAnEncryptedDatabaseWithTablesRowsAndDefaults) {
  LocalDatabase result = OpenLocalDatabase(options);
  ASSERT_TRUE(result.connection) << messages.join('\n').toStdString();
  EXPECT_TRUE(result.created);
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  EXPECT_EQ(folder(), QStringList({"SoftData.ini"})) << "no temporary file is left";
  // An unencrypted SQLite file starts with these 16 bytes, the closing zero included. A different
  // start shows that the key was applied when the file was made.
  EXPECT_NE(readFile(dbPath()).left(16), QByteArray("SQLite format 3\0", 16));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(dbPath()).constData(), &st), 0);
  // The mask drops the file type bits. Only the owner may read or write the file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  db::Connection& c = *result.connection;
  const auto triggers = rows(c, "SELECT * FROM [Trigger] order by ID asc");
  ASSERT_EQ(triggers.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(triggers[i].at("ID"), QString::number(i + 1));
    EXPECT_EQ(triggers[i].at("SoundType"), "1");
    // The path is built from the program folder, so the apostrophe in the folder's name would
    // break the SQL here if it were pasted in unquoted.
    EXPECT_EQ(triggers[i].at("AlarmSoundFile"), home + "Sound/Alarm1.wav");
    EXPECT_EQ(triggers[i].at("RingTime"), "5");
  }
  const auto schedules = rows(c, "SELECT * FROM [TimeSchedule] order by ID asc");
  ASSERT_EQ(schedules.size(), 10u);
  for (const auto& s : schedules)
    for (const char* day :
         {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"})
      EXPECT_EQ(s.at(day).size(), 96);
  EXPECT_GE(rows(c, "SELECT * FROM [GroupInfo] order by ID asc").size(), 1u);
  const auto files = rows(c, "SELECT * FROM [FILESERVER]");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].at("ID"), "1");
  EXPECT_EQ(files[0].at("EnableServer"), "0");
  EXPECT_EQ(files[0].at("ListenPort"), "5000");
  const auto http = rows(c, "SELECT * FROM [HTTPSERVER]");
  ASSERT_EQ(http.size(), 1u);
  EXPECT_EQ(http[0].at("ID"), "1");
  EXPECT_EQ(http[0].at("EnableServer"), "0");
  EXPECT_EQ(http[0].at("HttpSvrIP"), "192.0.2.7");
  EXPECT_EQ(http[0].at("ListenPort"), "8080") << "a port that a normal user may open";
  EXPECT_EQ(http[0].at("HttpHomePath"), home + "www/");
  EXPECT_TRUE(rows(c, "SELECT * FROM [UserList]").empty()) << "no user: registration follows";
}

// Every table and every column that the system's statements read or write.
TEST_F(LocalDatabaseTest, SchemaHoldsEveryColumnTheSystemUses) {
  // A hand-kept list of 17 tables. A statement that starts to use a new column needs that column
  // here and in all four scripts.
  const std::map<QString, QStringList> used = {
      {"DevMng",
       {"DevID", "AreaID", "ServerName", "DevIP", "DevPort", "HttpPort", "nType", "ChannelNum",
        "DevModel", "LoginName", "LoginPsw", "Desired", "IsDefence", "ScheduleID", "VtduID",
        "ProcOffline", "SoundFile", "RingTime", "Mac"}},
      {"ChannelMng", {"ChannelID",       "DevID",           "ChNo",
                      "ChName",          "ChType",          "ProtocolType",
                      "StreamType",      "RecScheduleID",   "TriggerID_md",
                      "TriggerID_input", "TriggerID_vlost", "TriggerID_shelter",
                      "Preset1",         "Preset2",         "Preset3",
                      "Preset4",         "Preset5",         "Preset6",
                      "Preset7",         "Preset8"}},
      {"AreaMng", {"AreaID", "AreaName", "ParentAreaID"}},
      {"DeviceAssignInfo", {"UserID", "DevType", "DevID", "ParentID"}},
      {"UserList",
       {"UserID", "UserName", "UserPsw", "UserRight", "UserSex", "UserPhone", "Info", "RememberPwd",
        "DefaultUser", "UserLevel"}},
      {"GroupInfo", {"ID", "GroupName", "Delay", "Layout", "Circle"}},
      {"GroupCHMng", {"ID", "ChannelID", "DevID", "GroupID", "GroupSeq", "UserID"}},
      {"Trigger",
       {"ID", "Name", "AlarmSound", "SoundType", "AlarmSoundFile", "RingTime", "AlarmRec",
        "AlarmRecTime", "AlarmPreview", "AlarmWrite", "AlarmMap", "Preset", "AlarmCapture"}},
      {"TimeSchedule",
       {"ID", "Name", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
        "Saturday"}},
      {"Log", {"ID", "OperationTime", "UserName", "LogType", "LogSubType", "DETAIL", "UserID"}},
      {"Alarm", {"AlarmTime", "UserName", "AlarmType", "DETAIL", "UserID"}},
      {"MapMng", {"MapID", "MapName", "ParentMapID", "MapPath", "DefaultMap"}},
      {"MapPinMng",
       {"PinID", "MapID", "PinName", "PinX", "PinY", "IcoIndex", "TextRgb", "DevID", "ChannelID"}},
      {"StreamSvrMng",
       {"SvrID", "SvrName", "SvrIP", "svrPort", "svrWebPort", "InstallSpace", "Channels"}},
      {"HTTPSERVER", {"ID", "EnableServer", "HttpSvrIP", "ListenPort", "HttpHomePath"}},
      {"FILESERVER", {"ID", "EnableServer", "ListenPort"}},
      {"WndMng", {"WndID", "WndIndex", "PreType", "PreID"}},
  };
  for (const QString& script : kScripts) {
    // Declared before the connection in each round, so the database is closed before its folder is
    // deleted.
    QTemporaryDir other;
    options.programDir = other.path() + "/";
    options.scriptPath = resource(script);
    LocalDatabase result = OpenLocalDatabase(options);
    ASSERT_TRUE(result.connection) << script.toStdString();
    std::set<QString> tables;
    for (const auto& row :
         rows(*result.connection, "select * from sqlite_master where type = 'table' and name "
                                  "<> 'sqlite_sequence'"))
      tables.insert(row.at("name"));
    // The same number as the entries of the map above. Together with the lookup of each name
    // below, it means that a script makes no table beyond those listed; sqlite_sequence is left
    // out because SQLite adds it itself for AUTOINCREMENT.
    EXPECT_EQ(tables.size(), 17u) << script.toStdString();
    for (const auto& [table, columns] : used) {
      EXPECT_TRUE(tables.count(table)) << table.toStdString();
      // Only the column names are needed, so the query works for tables that have no rows yet.
      // SQLite ignores case in column names, and so does the comparison below.
      const QStringList have =
          result.connection->Query("select * from [" + table + "]").FieldNames();
      for (const QString& column : columns)
        EXPECT_TRUE(have.contains(column, Qt::CaseInsensitive))
            << script.toStdString() << " " << table.toStdString() << "." << column.toStdString();
    }
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// The system's own INSERTs name only some columns; the rest take the script's defaults.
TEST_F(LocalDatabaseTest, InsertsThatLeaveColumnsOutGetDefaults) {
  LocalDatabase result = OpenLocalDatabase(options);
  ASSERT_TRUE(result.connection);
  db::Connection& c = *result.connection;
  qint64 dev = 0, ch = 0;
  // The new row's id comes back in dev and ties the channel inserted next to this device.
  ASSERT_TRUE(c.Insert(
      "insert into DevMng(AreaID,ServerName,DevIP,DevPort, HttpPort, nType, ChannelNum,DevModel, "
      "LoginName,LoginPsw,Desired, IsDefence,ScheduleID, Mac) "
      "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {"1", "cam", "0012345678", "8000", "80", "64", "4", "0", "admin", "pw", "1", 0, 0, ""},
      &dev));
  ASSERT_TRUE(c.Insert("insert into ChannelMng(DevID,ChNo,ChName,ChType,ProtocolType,StreamType) "
                       "values(?,?,?,?,?,?)",
                       {QString::number(dev), "1", "01", 2001, "1", "0"}, &ch));
  const auto d = rows(c, "SELECT * FROM [DevMng] where DevID = " + QString::number(dev)).at(0);
  // A column with numeric affinity would turn this into 12345678 and lose the leading zeros. The
  // channel name "01" below guards against the same loss.
  EXPECT_EQ(d.at("DevIP"), "0012345678") << "addresses and P2P ids stay texts";
  EXPECT_EQ(d.at("VtduID"), "0");
  EXPECT_EQ(d.at("ProcOffline"), "0");
  EXPECT_EQ(d.at("SoundFile"), "");
  EXPECT_EQ(d.at("RingTime"), "0");
  const auto r = rows(c, "SELECT * FROM [ChannelMng] where DevID = " + QString::number(dev)).at(0);
  EXPECT_EQ(r.at("ChName"), "01");
  for (const char* column :
       {"RecScheduleID", "TriggerID_md", "TriggerID_input", "TriggerID_vlost", "TriggerID_shelter"})
    EXPECT_EQ(r.at(column), "0") << column;
  EXPECT_EQ(r.at("Preset8"), "");
  ASSERT_TRUE(c.Execute("insert into WndMng(WndIndex,PreType,PreID) values('3','2',?)", {ch}));
  ASSERT_TRUE(c.Execute("insert into MapMng(MapName,ParentMapID,MapPath,DefaultMap) "
                        "values(?,'-1',?,'FALSE')",
                        {"plan", home + "MAP/a.png"}));
  EXPECT_EQ(rows(c, "SELECT * FROM [MapMng]").at(0).at("ParentMapID"), "-1");
}

TEST_F(LocalDatabaseTest, SecondStartOpensTheFileUnchanged) {
  {
    // The inner scope closes the first connection before the second start. The user added here is
    // the proof that the second start reads the old file and does not build a new one.
    LocalDatabase first = OpenLocalDatabase(options);
    ASSERT_TRUE(first.connection);
    ASSERT_TRUE(first.connection->Execute(
        "insert into UserList(UserName,UserPsw,UserRight,RememberPwd,DefaultUser, UserLevel) "
        "values(?,?,'32767','0','1','1')",
        {"admin", "x"}));
  }
  LocalDatabase second = OpenLocalDatabase(options);
  ASSERT_TRUE(second.connection);
  EXPECT_FALSE(second.created);
  EXPECT_EQ(rows(*second.connection, "SELECT * FROM [UserList]").size(), 1u);
  EXPECT_EQ(rows(*second.connection, "SELECT * FROM [HTTPSERVER]").size(), 1u)
      << "defaults go into a new database only";
  EXPECT_EQ(folder(), QStringList({"SoftData.ini"}));
  EXPECT_TRUE(messages.isEmpty());
}

// Four contents the key cannot make use of: plain text, an unencrypted database, one with another
// key, and an empty file. Each must end in a new database, with the old bytes under another name
// and one message that gives this name.
TEST_F(LocalDatabaseTest, UnusableFilesAreMovedAsideAndRebuilt) {
  QByteArray plain;
  { // an unencrypted database, and one made with another key
    QTemporaryDir other;
    auto c = db::Connection::Open(other.path() + "/p.db", "", db::OpenMode::Create);
    ASSERT_TRUE(c && c->Execute("create table UserList(x)"));
    // Closes the database so that its file is complete before the bytes are read.
    c.reset();
    plain = readFile(other.path() + "/p.db");
  }
  QByteArray otherKey;
  {
    QTemporaryDir other;
    LocalDatabaseOptions o = options;
    o.programDir = other.path() + "/";
    o.password = "another";
    // The returned object dies at the end of this statement, which closes the file before it is
    // read on the next line.
    ASSERT_TRUE(OpenLocalDatabase(o).connection);
    otherKey = readFile(other.path() + "/SoftData.ini");
  }
  const QByteArray files[] = {QByteArray("this is no database at all, just text\n").repeated(200),
                              plain, otherKey, QByteArray()};
  for (const QByteArray& content : files) {
    // Starts each round from an empty folder, so the single file found aside can only come from
    // this round.
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    writeFile(dbPath(), content);
    messages.clear();
    LocalDatabase result = OpenLocalDatabase(options);
    ASSERT_TRUE(result.connection);
    EXPECT_TRUE(result.created);
    const QStringList aside = QDir(home).entryList({"SoftData.ini.broken-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(home + aside[0]), content) << "the old file is kept as it was";
    EXPECT_EQ(rows(*result.connection, "select * from [Trigger]").size(), 10u);
    ASSERT_EQ(messages.size(), 1) << "the operator hears of the old data";
    EXPECT_TRUE(messages[0].contains("\"" + aside[0] + "\"")) << messages[0].toStdString();
    if (!content.isEmpty()) { // an empty file held nothing to get back
      EXPECT_TRUE(messages[0].contains("To get them back")) << messages[0].toStdString();
    }
  }
}

// A database whose key opens it but some of whose pages are damaged is used for what reads, and
// the operator is told at start-up.
TEST_F(LocalDatabaseTest, ADamagedPageIsToldAndTheDatabaseStillOpens) {
  {
    LocalDatabase first = OpenLocalDatabase(options);
    ASSERT_TRUE(first.connection);
    // The filler is made last and holds about 50 * 2000 = 100,000 bytes, so the end of the file
    // belongs to it and not to the program's own tables.
    ASSERT_TRUE(first.connection->Execute("create table Filler(x)"));
    for (int i = 0; i < 50; ++i)
      ASSERT_TRUE(first.connection->Execute("insert into Filler values(?)",
                                            {QString(2000, QChar('a' + i % 26))}));
  }
  EXPECT_TRUE(messages.isEmpty());
  OpenLocalDatabase(options);
  EXPECT_TRUE(messages.isEmpty()) << "a sound database starts without a word";
  QByteArray bytes = readFile(dbPath());
  ASSERT_GT(bytes.size(), 16 * 4096);
  // The damage begins 32,768 bytes before the end and is 4,096 bytes long, well inside the
  // filler's 100,000 bytes. The Trigger rows lie outside it and must still read.
  const qsizetype pages = bytes.size() - 8 * 4096; // pages of the filler's, whatever their size
  // XOR with a value other than zero changes every byte, whatever it held, so no part of the range
  // stays intact by chance.
  for (qsizetype i = pages; i < pages + 4096; ++i)
    bytes[i] = char(bytes[i] ^ 0x5A);
  writeFile(dbPath(), bytes);

  LocalDatabase damaged = OpenLocalDatabase(options);
  ASSERT_TRUE(damaged.connection) << messages.join('\n').toStdString();
  EXPECT_FALSE(damaged.created);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("\"SoftData.ini\" is damaged")) << messages[0].toStdString();
  EXPECT_EQ(rows(*damaged.connection, "select * from [Trigger]").size(), 10u) << "what reads";
  EXPECT_EQ(folder(), QStringList({"SoftData.ini"})) << "nothing is moved aside";
}

TEST_F(LocalDatabaseTest, LockedOrUnreadableFileIsReportedAndLeftIntact) {
  {
    LocalDatabase first = OpenLocalDatabase(options);
    ASSERT_TRUE(first.connection);
    // Keeps other connections from reading, so the second start cannot tell whether the file is
    // good. It must then report and give up, not move a file aside that is in use.
    ASSERT_TRUE(first.connection->Execute("begin exclusive"));
    const QByteArray before = readFile(dbPath());
    LocalDatabase second = OpenLocalDatabase(options);
    EXPECT_FALSE(second.connection);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(readFile(dbPath()), before);
    EXPECT_EQ(folder(), QStringList({"SoftData.ini"}));
    first.connection->Execute("rollback");
  }
  QFile::remove(dbPath());
  ASSERT_TRUE(QDir().mkdir(dbPath())); // a folder where the file should be cannot be read
  messages.clear();
  EXPECT_FALSE(OpenLocalDatabase(options).connection);
  EXPECT_EQ(messages.size(), 1);
  EXPECT_TRUE(QFileInfo(dbPath()).isDir());
  EXPECT_EQ(folder(), QStringList({"SoftData.ini"}));
}

// The temporary database must be gone after each kind of failure. In the first case table A is
// already made when the second statement fails, so an empty folder shows that a half-built
// database is not kept.
TEST_F(LocalDatabaseTest, FailedScriptsLeaveNoDatabase) {
  const struct {
    const char* name;
    QByteArray file; // empty: the file is missing
    QStringList messages;
  } cases[] = {
      {"failing statement",
       utf16Script("create table A(x);\ncreate tabel B(y);\ncreate table C(z);"),
       {"near \"tabel\": syntax error", "Create db failed"}},
      {"no statement", utf16Script("create table A(x)"), {}},
      {"missing script", {}, {"*"}},
  };
  for (const auto& c : cases) {
    messages.clear();
    // The script lies beside the program folder, not in it, so folder() does not count it.
    options.scriptPath = dir.path() + "/script.ini";
    QFile::remove(options.scriptPath);
    if (!c.file.isEmpty())
      writeFile(options.scriptPath, c.file);
    EXPECT_FALSE(OpenLocalDatabase(options).connection) << c.name;
    EXPECT_TRUE(folder().isEmpty()) << c.name << ": " << folder().join(',').toStdString();
    if (c.messages == QStringList({"*"})) {
      EXPECT_EQ(messages.size(), 1) << c.name;
    } else {
      EXPECT_EQ(messages, c.messages) << c.name;
    }
  }
}

// The first of the two messages is not compared, only the closing warning. The missing folder is
// not created on the way.
TEST_F(LocalDatabaseTest, AFileThatCannotBeCreatedEndsTheStart) {
  options.programDir = home + "missing/";
  EXPECT_FALSE(OpenLocalDatabase(options).connection);
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[1], "Warning: Create database fail !");
  EXPECT_TRUE(folder().isEmpty());
}

// The four scripts make the same tables and fixed rows; only the names are in their language.
TEST(SqlScript, TheFourLanguagesDoNotDrift) {
  // The columns that may differ between languages. FILESERVER has none, so its rows are compared
  // whole.
  const std::map<QString, QString> nameColumns = {
      {"Trigger", "Name"}, {"TimeSchedule", "Name"}, {"GroupInfo", "GroupName"}};
  QString firstSchema;
  std::map<QString, std::vector<std::map<QString, QString>>> firstRows;
  std::set<QString> allNames;
  for (const QString& script : kScripts) {
    QTemporaryDir d;
    auto c = db::Connection::Open(d.path() + "/s.db", "k", db::OpenMode::Create);
    ASSERT_TRUE(c);
    const DbStartMessage fail = [](const QString& text, const QString&) {
      ADD_FAILURE() << text.toStdString();
    };
    // The script runs directly on the connection, without OpenLocalDatabase, so the tables hold
    // only what the script itself writes.
    ASSERT_TRUE(RunSqlScript(*c, resource(script), fail)) << script.toStdString();
    QString schema;
    for (const auto& row : rows(*c, "select * from sqlite_master order by name"))
      schema += row.at("sql") + "\n";
    // The first script sets the pattern that the other three are compared with; its own comparison
    // cannot fail.
    if (firstSchema.isEmpty())
      firstSchema = schema;
    EXPECT_EQ(schema, firstSchema) << script.toStdString();
    for (const char* table : {"Trigger", "TimeSchedule", "GroupInfo", "FILESERVER"}) {
      auto content = rows(*c, QString("select * from [%1] order by ID").arg(table));
      std::set<QString> names;
      for (auto& row : content) {
        if (nameColumns.count(table)) {
          // A reference into the row, so that clear() below blanks the name in content itself and
          // the comparison at the end sees only the columns that must agree.
          QString& name = row[nameColumns.at(table)];
          EXPECT_FALSE(name.isEmpty());
          names.insert(name);
          allNames.insert(name);
          name.clear();
        }
      }
      if (nameColumns.count(table)) {
        EXPECT_EQ(names.size(), content.size()) << "names are unique in " << table;
      }
      if (!firstRows.count(table))
        firstRows[table] = content;
      EXPECT_EQ(content, firstRows[table]) << script.toStdString() << " " << table;
    }
  }
  // One set collects the names of all scripts and all three tables, so 120 is reached only if no
  // name occurs twice. A name left untranslated in one script would merge with its twin and lower
  // the count.
  EXPECT_EQ(allNames.size(), 4u * 30u) << "each language names its rows in its own words";
}

// A start killed while it built the database left its temporary file and journal behind.
TEST_F(LocalDatabaseTest, AStartRemovesTheTemporaryFilesOfAKilledOne) {
  // Only "SoftData.ini.new-" with six characters after it, with or without "-journal", counts as a
  // leftover. The other three must stay: a file set aside earlier, a longer ending and another
  // base name.
  for (const char* name :
       {"SoftData.ini.new-a1B2c3", "SoftData.ini.new-a1B2c3-journal", "SoftData.ini.new-Zz9yY8",
        "SoftData.ini.broken-2026", "SoftData.ini.new-toolongname", "Other.ini.new-a1B2c3"})
    writeFile(home + name, "left behind");
  LocalDatabase database = OpenLocalDatabase(options);
  ASSERT_TRUE(database.connection);
  EXPECT_EQ(folder(), QStringList({"Other.ini.new-a1B2c3", "SoftData.ini",
                                   "SoftData.ini.broken-2026", "SoftData.ini.new-toolongname"}));
}

// A file too damaged to open (cut short while it was copied) and one without tables are kept
// aside whole and a new database starts in their place; the operator reads what was wrong, where
// the file is and what to do.
TEST_F(LocalDatabaseTest, ADamagedOrEmptyFileIsKeptAsideAndTheStartGoesOn) {
  QByteArray whole;
  {
    LocalDatabase first = OpenLocalDatabase(options);
    ASSERT_TRUE(first.connection);
    ASSERT_TRUE(first.connection->Execute("create table Filler(x)"));
    for (int i = 0; i < 50; ++i)
      ASSERT_TRUE(first.connection->Execute("insert into Filler values(?)", {QString(2000, 'f')}));
  }
  whole = readFile(dbPath());
  QByteArray noTables;
  {
    QTemporaryDir other;
    auto c = db::Connection::Open(other.path() + "/e.db", "test-key", db::OpenMode::Create);
    // Making and dropping a table forces SQLite to write a real file under the right key, with no
    // table in it. A database that was only opened could leave an empty file.
    ASSERT_TRUE(c && c->Execute("create table T(x)") && c->Execute("drop table T"));
    c.reset();
    noTables = readFile(other.path() + "/e.db");
  }
  // The prefix depends on what was found: a file cut to a third is kept as "damaged", while an
  // empty one or one without tables is kept as "broken" and reported as empty.
  const struct {
    const char* label;
    QByteArray content;
    const char* kept;
    const char* words;
  } cases[] = {
      {"cut short", whole.left(whole.size() / 3), "SoftData.ini.damaged-", "is damaged"},
      {"empty file", QByteArray(), "SoftData.ini.broken-", "was empty"},
      {"no tables", noTables, "SoftData.ini.broken-", "was empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    writeFile(dbPath(), c.content);
    messages.clear();
    LocalDatabase result = OpenLocalDatabase(options);
    ASSERT_TRUE(result.connection) << messages.join('\n').toStdString();
    EXPECT_TRUE(result.created);
    const QStringList aside = QDir(home).entryList({QString(c.kept) + '*'}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << folder().join(' ').toStdString();
    EXPECT_EQ(readFile(home + aside[0]), c.content) << "the old file is kept as it was";
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(c.words) && messages[0].contains("\"" + aside[0] + "\""))
        << messages[0].toStdString();
    // The key fits or there is nothing to decrypt, so the message must not send the operator
    // looking for another key.
    EXPECT_FALSE(messages[0].contains("database key")) << messages[0].toStdString();
  }
}

// The database outlives a language change: the names the program gave in the old language (the
// top area, the linkage plans) read in the new one, and the names the operator gave stay.
TEST_F(LocalDatabaseTest, DefaultNamesFollowALanguageChangeAndTheOperatorsStay) {
  LocalDatabase result = OpenLocalDatabase(options); // an English database
  ASSERT_TRUE(result.connection) << messages.join('\n').toStdString();
  db::Connection& c = *result.connection;
  // Both areas have the parent 0, so only the name tells the default one from the operator's
  // "Gate".
  ASSERT_TRUE(c.Execute("insert into AreaMng(AreaName,ParentAreaID) values('Device List',0)"));
  ASSERT_TRUE(c.Execute("insert into AreaMng(AreaName,ParentAreaID) values('Gate',0)"));
  // Plan 2 gets a name of the operator's between two default ones, so a rename that went by ID
  // alone would show.
  ASSERT_TRUE(c.Execute("update [Trigger] set Name = 'Night doors' where ID = 2"));

  RenameDefaultNames(c, 3); // Russian
  const auto areas = rows(c, "SELECT * FROM [AreaMng] order by AreaID asc");
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0].at("AreaName"), QString::fromUtf8("Устройства"));
  EXPECT_EQ(areas[1].at("AreaName"), "Gate");
  const auto plans = rows(c, "SELECT * FROM [Trigger] order by ID asc");
  // Stops the test before the indexes below could run past the end.
  ASSERT_GE(plans.size(), 3u);
  EXPECT_EQ(plans[0].at("Name"), QString::fromUtf8("План тревоги 1"));
  EXPECT_EQ(plans[1].at("Name"), "Night doors");
  EXPECT_EQ(plans[2].at("Name"), QString::fromUtf8("План тревоги 3"));

  // The way back works only if the Russian defaults are recognised as well as the English ones.
  RenameDefaultNames(c, 1); // and back
  EXPECT_EQ(rows(c, "SELECT * FROM [AreaMng] order by AreaID asc")[0].at("AreaName"),
            "Device List");
  EXPECT_EQ(rows(c, "SELECT * FROM [Trigger] order by ID asc")[0].at("Name"), "Linkage plan 1");
}

// A program folder handed over without its trailing slash (as a temporary folder's path comes):
// the database and the paths its rows keep still lie inside the folder, none beside it.
TEST_F(LocalDatabaseTest, AFolderWithoutItsSlashHoldsTheDatabaseAndItsPaths) {
  // Cuts off the final slash. Plain joining would now give a file named after the folder with
  // "SoftData.ini" attached, lying in the parent folder, which is why the parent is listed below
  // as well.
  options.programDir = home.chopped(1);
  LocalDatabase database = OpenLocalDatabase(options);
  ASSERT_TRUE(database.connection) << messages.join('\n').toStdString();
  EXPECT_EQ(folder(), QStringList({"SoftData.ini"}));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList({QDir(home).dirName()}))
      << "nothing beside the folder";
  db::Connection& c = *database.connection;
  // The expected paths are built from home, which still has its slash, so a stored path that lacks
  // the separator fails here.
  for (const auto& trigger : rows(c, "SELECT * FROM [Trigger]"))
    EXPECT_EQ(trigger.at("AlarmSoundFile"), home + "Sound/Alarm1.wav");
  EXPECT_EQ(rows(c, "SELECT * FROM [HTTPSERVER]").at(0).at("HttpHomePath"), home + "www/");
}
