#include "events/DeviceFolders.h"
#include "events/DiskServer.h"
#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "foundation/RecordingFolders.h"
#include "platform/Format.h"
#include "shell/LocalDatabase.h"
#include "shell/ShellFixture.h"
#include "support/WaitUntil.h"
#include "users/LogServer.h"
#include "users/LoggedFileMoves.h"

#include <QTemporaryDir>

namespace {

// An encrypted database file; with the script, it holds every table a new database gets.
void makeDatabase(const QString& path, const QByteArray& key, bool script = true) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  const auto show = [](const QString& text, const QString&) {
    ADD_FAILURE() << text.toStdString();
  };
  const auto connection = CreateDatabase(path, key, show);
  ASSERT_TRUE(connection);
  if (script)
    ASSERT_TRUE(RunSqlScript(*connection, Folders::FindFile("SoftData_en.ini"), show));
  else
    ASSERT_TRUE(connection->Execute("create table UserList (UserID INTEGER PRIMARY KEY)"));
}

// The bytes of a database whose last pages are damaged.
QByteArray damaged(QByteArray bytes) {
  for (qsizetype i = bytes.size() - 3000; i < bytes.size() - 1000; ++i)
    bytes[i] = char(bytes[i] ^ 0x5A);
  return bytes;
}

// The shipped settings, which hold every key the program reads.
QByteArray shippedCfg() { return ReadFile(Folders::ResourcePath("home/Systemcfg.xml")); }

QString cfgWithDisk(const QString& disk) {
  return QString::fromUtf8(shippedCfg()).replace("<Disk></Disk>", "<Disk>" + disk + "</Disk>");
}

class ConfigImportTest : public testing::Test {
protected:
  void SetUp() override {
    CLanTable::Global().Load("LanTable-en.xml"); // the reasons are worded from the table
    app.m_strAppPath = home.dir();
    WriteFile(home.path("Systemcfg.xml"), "<Config>own</Config>");
    WriteFile(home.path("SoftData.ini"), "own database");
  }
  QString import(const QString& name) const { return home.path("SystempConfig/" + name); }
  struct DEVICE_ROW {
    int id;
    const char* name;
    const char* address;
  };
  // A new database at path that holds these devices.
  static void StoreDevices(const QString& path, std::initializer_list<DEVICE_ROW> rows) {
    QFile::remove(path);
    makeDatabase(path, DatabasePassword());
    const auto connection =
        db::Connection::Open(path, DatabasePassword(), db::OpenMode::Existing, nullptr);
    ASSERT_TRUE(connection);
    for (const DEVICE_ROW& r : rows)
      ASSERT_TRUE(connection->Execute("insert into DevMng(DevID,AreaID,ServerName,DevIP,DevPort,"
                                      "HttpPort,nType,ChannelNum,LoginName,LoginPsw) "
                                      "values(?,1,?,?,'8200','80','64','1','admin','pw')",
                                      {r.id, r.name, r.address}));
  }
  // Imports what waits, then opens the imported database as the start does; the log's rows
  // follow the files that moves of device folders take elsewhere.
  void ImportAndOpen() {
    ASSERT_TRUE(app.ImportConfig());
    imported = db::Connection::Open(home.path("SoftData.ini"), DatabasePassword(),
                                    db::OpenMode::Existing, nullptr);
    ASSERT_TRUE(imported);
    SetAppConnection(imported);
    SetMovedFilesSink([](const std::map<QString, QString>& moved) { RepointLoggedFiles(moved); });
  }
  void TearDown() override {
    if (!imported)
      return;
    SetMovedFilesSink(nullptr);
    SetAppConnection(nullptr);
  }
  QStringList homeEntries() const {
    return QDir(home.dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  SeededHome home;
  QTemporaryDir outside;
  CQelDvrClientApp app;
  std::shared_ptr<db::Connection> imported;
};

} // namespace

TEST_F(ConfigImportTest, NothingWaitingImportsNothing) {
  EXPECT_FALSE(app.ImportConfig());
  EXPECT_EQ(ReadFile(home.path("SoftData.ini")), "own database");
  QDir().mkpath(import(""));
  EXPECT_TRUE(app.ImportConfig()) << "an empty folder is an import of nothing";
  EXPECT_FALSE(QFileInfo::exists(import("")));
  EXPECT_EQ(ReadFile(home.path("Systemcfg.xml")), "<Config>own</Config>");
}

// What an import replaces is kept in one folder beside it, laid out as the import was.
TEST_F(ConfigImportTest, FilesArePutInPlaceTheReplacedKeptAndTheFolderRemoved) {
  makeDatabase(import("SoftData.ini"), DatabasePassword());
  const QByteArray imported = ReadFile(import("SoftData.ini"));
  WriteFile(import("Map/plan.png"), "png");
  WriteFile(import("Map/.hidden.jpg"), "jpg");
  WriteFile(import("Map/sub/deep.png"), "deeper"); // subfolders are not copied
  WriteFile(home.path("SoftData.ini-journal"), "a journal of the old file");
  WriteFile(home.path("Map/old.png"), "old");
  WriteFile(home.path("Map/plan.png"), "old plan");

  EXPECT_TRUE(app.ImportConfig());
  EXPECT_EQ(ReadFile(home.path("SoftData.ini")), imported);
  EXPECT_FALSE(QFileInfo::exists(home.path("SoftData.ini-journal")))
      << "the old file's journal must not roll back into the new one";
  EXPECT_EQ(ReadFile(home.path("Systemcfg.xml")), "<Config>own</Config>")
      << "a database alone leaves the settings";
  EXPECT_EQ(ReadFile(home.path("Map/plan.png")), "png");
  EXPECT_EQ(ReadFile(home.path("Map/.hidden.jpg")), "jpg");
  EXPECT_EQ(ReadFile(home.path("Map/old.png")), "old");
  EXPECT_FALSE(QFileInfo::exists(home.path("Map/sub")));
  EXPECT_FALSE(QFileInfo::exists(import("")));
  EXPECT_TRUE(app.m_ImportRefusal.IsEmpty());

  const QStringList asides = QDir(home.dir()).entryList({"SystempConfig.replaced-*"});
  ASSERT_EQ(asides.size(), 1) << homeEntries().join(' ').toStdString();
  const QString kept = home.path(asides[0] + "/");
  EXPECT_EQ(ReadFile(kept + "SoftData.ini"), "own database");
  EXPECT_EQ(ReadFile(kept + "SoftData.ini-journal"), "a journal of the old file");
  EXPECT_EQ(ReadFile(kept + "Map/plan.png"), "old plan");
  EXPECT_FALSE(QFileInfo::exists(kept + "Systemcfg.xml")) << "only what was replaced";
  EXPECT_FALSE(QFileInfo::exists(kept + "Map/.hidden.jpg"));
  EXPECT_FALSE(app.ImportConfig()) << "the next start finds nothing";
}

// Every file is checked before any is put in place: one bad file refuses the whole import, which
// then changes nothing, keeps its files under another name and says why.
TEST_F(ConfigImportTest, ARefusedImportChangesNothingAndSaysWhy) {
  QTemporaryDir made;
  const QString good = made.filePath("good.db"), otherKey = made.filePath("other-key.db"),
                fewTables = made.filePath("few-tables.db");
  makeDatabase(good, DatabasePassword());
  makeDatabase(otherKey, "another key");
  makeDatabase(fewTables, DatabasePassword(), false);
  const QByteArray cfg = shippedCfg();
  const struct {
    QByteArray settings; // empty: none in the import
    QByteArray database;
    const char* reason;
  } cases[] = {
      {"", "garbage, not a database", "SoftData.ini"},
      {"", ReadFile(otherKey), "SoftData.ini"},
      {"", ReadFile(fewTables), "SoftData.ini lacks the tables AreaMng"},
      {"", damaged(ReadFile(good)), "SoftData.ini"},
      {"not xml at all", ReadFile(good), "Systemcfg.xml is damaged or is not a settings file"},
      {"<Other/>", ReadFile(good), "Systemcfg.xml is damaged or is not a settings file"},
      {QByteArray(cfg).replace("</Config>", "</Confi>"), ReadFile(good),
       "Systemcfg.xml is damaged or is not a settings file"},
      {cfg, "", "SoftData.ini"}, // an empty file
  };
  for (const auto& c : cases) {
    const std::string label = c.reason + std::string(" / ") + c.settings.left(20).toStdString();
    for (const QString& old : QDir(home.dir()).entryList({"SystempConfig.refused-*"}))
      QDir(home.path(old)).removeRecursively();
    if (!c.settings.isEmpty())
      WriteFile(import("Systemcfg.xml"), c.settings);
    WriteFile(import("SoftData.ini"), c.database);
    WriteFile(import("Map/plan.png"), "png");

    EXPECT_FALSE(app.ImportConfig()) << label;
    EXPECT_EQ(ReadFile(home.path("Systemcfg.xml")), "<Config>own</Config>") << label;
    EXPECT_EQ(ReadFile(home.path("SoftData.ini")), "own database") << label;
    EXPECT_FALSE(QFileInfo::exists(home.path("Map/plan.png"))) << label;
    EXPECT_FALSE(QFileInfo::exists(import(""))) << label << ": the next start imports nothing";
    EXPECT_TRUE(app.m_ImportRefusal.Text().contains(c.reason))
        << label << ": " << app.m_ImportRefusal.Text().toStdString();
    const QStringList refused = QDir(home.dir()).entryList({"SystempConfig.refused-*"});
    ASSERT_EQ(refused.size(), 1) << label;
    EXPECT_EQ(ReadFile(home.path(refused[0] + "/SoftData.ini")), c.database) << label;
    EXPECT_TRUE(QDir(home.dir()).entryList({"SystempConfig.replaced-*"}).isEmpty()) << label;
    // Worded when shown, in the language then loaded: the start loads it after the import.
    const QString english = app.ImportRefusalText();
    const QString englishReason = app.m_ImportRefusal.Text();
    CLanTable::Global() = CLanTable(); // a load adds to the table
    ASSERT_TRUE(CLanTable::Global().Load("LanTable-ru.xml"));
    const QString russian = app.ImportRefusalText();
    EXPECT_TRUE(russian.startsWith(GetLanText(13716).section(u'"', 0, 0))) << label;
    EXPECT_TRUE(russian.contains(app.m_ImportRefusal.Text())) << label;
    EXPECT_NE(app.m_ImportRefusal.Text(), englishReason) << label << ": " << russian.toStdString();
    CLanTable::Global() = CLanTable();
    CLanTable::Global().Load("LanTable-en.xml");
    EXPECT_EQ(app.ImportRefusalText(), english) << label;
    app.m_ImportRefusal = {};
  }
}

// Disk entries that are not present here are dropped; with none left, this machine's first
// recording disk takes their place.
TEST_F(ConfigImportTest, ImportedDisksAreCorrectedToThoseThatArePresent) {
  const QString present = home.path("disk1/");
  QDir().mkpath(present);
  const struct {
    QString disk;
    QString expected; // empty: the file stays as imported
  } cases[] = {
      {present + ";/no/such/disk;" + present, present + ";" + present},
      {"X;Y", DefaultRecordingFolder()},
      {"disk1;" + present, ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    const QByteArray imported = cfgWithDisk(c.disk).toUtf8();
    WriteFile(import("Systemcfg.xml"), imported);
    EXPECT_TRUE(app.ImportConfig());
    const QByteArray placed = ReadFile(home.path("Systemcfg.xml"));
    if (c.expected.isEmpty())
      EXPECT_EQ(placed, imported) << c.disk.toStdString();
    else
      EXPECT_EQ(placed, cfgWithDisk(c.expected).toUtf8()) << c.disk.toStdString();
  }
}

// Each import once left a folder of what it replaced, about 30 MB, without bound: the newest
// three stay, older ones go.
TEST_F(ConfigImportTest, OnlyTheNewestReplacedFoldersStay) {
  QStringList made;
  for (int i = 0; i < 5; ++i) {
    WriteFile(import("Map/plan.png"), QByteArray::number(i));
    WriteFile(home.path("Map/plan.png"), "old " + QByteArray::number(i));
    ASSERT_TRUE(app.ImportConfig());
    made = QDir(home.dir()).entryList({"SystempConfig.replaced-*"}, QDir::Dirs, QDir::Name);
  }
  ASSERT_EQ(made.size(), 3) << homeEntries().join(' ').toStdString();
  QStringList kept;
  for (const QString& folder : made)
    kept << QString::fromUtf8(ReadFile(home.path(folder + "/Map/plan.png")));
  kept.sort();
  EXPECT_EQ(kept, QStringList({"old 2", "old 3", "old 4"})) << "the newest stay";
}

// A near-empty settings file once replaced every setting with its default: an imported one must
// hold every key the program reads, where the loader looks for it.
TEST_F(ConfigImportTest, ASettingsFileThatLacksAKeyIsRefused) {
  const QByteArray cfg = shippedCfg();
  const struct {
    QByteArray file;
    const char* missing;
  } cases[] = {
      {"<Config/>", "Config/Path"},
      {"<Config><Path/></Config>", "Config/Path/Picture"},
      {QByteArray(cfg).replace("<ProcDiskFull>0</ProcDiskFull>", ""),
       "Config/Path/RecordConfig/ProcDiskFull"},
      {QByteArray(cfg).replace("<ping_interval>50</ping_interval>", ""),
       "Config/softConfig/ping_interval"},
      {QByteArray(cfg).replace("<SYS>", "<Sys>").replace("</SYS>", "</Sys>"), "Config/SYS"},
      {QByteArray(cfg).replace(" cursel=\"2\"", ""), "Config/Language cursel"},
      {QByteArray(cfg).replace("path=\"LanTable-en.xml\"", ""),
       "Config/Language/language 2 path, OperationPath"},
  };
  for (const auto& c : cases) {
    for (const QString& old : QDir(home.dir()).entryList({"SystempConfig.refused-*"}))
      QDir(home.path(old)).removeRecursively();
    WriteFile(import("Systemcfg.xml"), c.file);
    EXPECT_FALSE(app.ImportConfig()) << c.missing;
    EXPECT_TRUE(
        app.m_ImportRefusal.Text().startsWith(LAN_TEXT(13864, {"Systemcfg.xml", c.missing}).Text()))
        << app.m_ImportRefusal.Text().toStdString();
    EXPECT_EQ(ReadFile(home.path("Systemcfg.xml")), "<Config>own</Config>");
    app.m_ImportRefusal = {};
  }
  QByteArray withoutOptional = QByteArray(cfg).replace("<ShowAlarmStatus>1</ShowAlarmStatus>", "");
  WriteFile(import("Systemcfg.xml"), withoutOptional);
  EXPECT_TRUE(app.ImportConfig()) << app.m_ImportRefusal.Text().toStdString();
  EXPECT_EQ(ReadFile(home.path("Systemcfg.xml")), withoutOptional)
      << "ShowAlarmStatus is no key the loader reads";
}

// Nothing that leads out of the program folder is followed: links in the import folder, a link
// in place of the import folder, and a destination folder that is a link.
TEST_F(ConfigImportTest, EntriesThatPointOutsideAreRefused) {
  const QString secret = outside.filePath("secret.txt");
  WriteFile(secret, "secret");
  WriteFile(import("Map/plan.png"), "png");
  ASSERT_TRUE(QFile::link(secret, import("SoftData.ini")));
  EXPECT_FALSE(app.ImportConfig()) << "a database that is a link refuses the import";
  EXPECT_EQ(ReadFile(home.path("SoftData.ini")), "own database");
  EXPECT_FALSE(QFileInfo::exists(home.path("Map/plan.png")));
  EXPECT_TRUE(app.m_ImportRefusal.Text().contains("SoftData.ini is not a regular file"));
  EXPECT_EQ(ReadFile(secret), "secret");

  // A map picture that is a link refuses the whole import too.
  QFile::remove(import("SoftData.ini"));
  WriteFile(import("Map/plan.png"), "png");
  ASSERT_TRUE(QFile::link(secret, import("Map/evil.png")));
  EXPECT_FALSE(app.ImportConfig());
  EXPECT_TRUE(app.m_ImportRefusal.Text().contains("evil.png is not a regular file"))
      << app.m_ImportRefusal.Text().toStdString();
  EXPECT_FALSE(QFileInfo::exists(home.path("Map/evil.png")));
  EXPECT_FALSE(QFileInfo::exists(home.path("Map/plan.png")));
  EXPECT_EQ(ReadFile(secret), "secret");
  EXPECT_FALSE(QFileInfo::exists(import("")));

  // The program folder's Map is a link to a folder elsewhere: nothing is written there, and
  // the import is refused whole.
  QDir(home.path("Map")).removeRecursively();
  const QString elsewhere = outside.filePath("maps");
  QDir().mkpath(elsewhere);
  ASSERT_TRUE(QFile::link(elsewhere, home.path("Map")));
  WriteFile(import("Map/plan.png"), "png");
  WriteFile(import("Systemcfg.xml"), shippedCfg());
  EXPECT_FALSE(app.ImportConfig());
  EXPECT_TRUE(app.m_ImportRefusal.Text().contains("would be put outside the program folder"))
      << app.m_ImportRefusal.Text().toStdString();
  EXPECT_TRUE(QDir(elsewhere).isEmpty());
  EXPECT_EQ(ReadFile(home.path("Systemcfg.xml")), "<Config>own</Config>");
  QFile::remove(home.path("Map"));

  // The program folder's database is a link to a file elsewhere: refused before anything moves.
  const QString theirs = outside.filePath("theirs.db");
  WriteFile(theirs, "theirs");
  QFile::remove(home.path("SoftData.ini"));
  ASSERT_TRUE(QFile::link(theirs, home.path("SoftData.ini")));
  WriteFile(import("Systemcfg.xml"), shippedCfg());
  makeDatabase(import("SoftData.ini"), DatabasePassword());
  EXPECT_FALSE(app.ImportConfig());
  EXPECT_EQ(app.m_ImportRefusal.Text(), LAN_TEXT(13867, {"SoftData.ini"}).Text())
      << app.m_ImportRefusal.Text().toStdString();
  EXPECT_EQ(ReadFile(home.path("Systemcfg.xml")), "<Config>own</Config>");
  EXPECT_EQ(ReadFile(theirs), "theirs");
  QFile::remove(home.path("SoftData.ini"));
  WriteFile(home.path("SoftData.ini"), "own database");

  // The import folder itself is a link: the link goes, what it names stays.
  const QString victim = outside.filePath("victim");
  WriteFile(victim + "/Systemcfg.xml", "<Config>victim</Config>");
  ASSERT_TRUE(QFile::link(victim, import("").chopped(1)));
  EXPECT_FALSE(app.ImportConfig());
  EXPECT_FALSE(QFileInfo(import("").chopped(1)).isSymLink());
  EXPECT_EQ(ReadFile(victim + "/Systemcfg.xml"), "<Config>victim</Config>");
  EXPECT_EQ(ReadFile(home.path("Systemcfg.xml")), "<Config>own</Config>");
}

// A copy that fails half-way puts back what was already replaced: the program folder is as it
// was, the import is kept aside, and the start-up says why in the operator's language.
TEST_F(ConfigImportTest, ACopyThatFailsLeavesTheFolderAsItWasAndSaysSo) {
  WriteFile(import("Systemcfg.xml"), shippedCfg());
  makeDatabase(import("SoftData.ini"), DatabasePassword());
  WriteFile(import("Map/plan.png"), "png");
  WriteFile(home.path("Map"), "a file where the folder of map pictures belongs");
  const QStringList before = homeEntries();

  EXPECT_FALSE(app.ImportConfig());
  EXPECT_EQ(ReadFile(home.path("Systemcfg.xml")), "<Config>own</Config>");
  EXPECT_EQ(ReadFile(home.path("SoftData.ini")), "own database");
  EXPECT_TRUE(app.m_ImportRefusal.Text().contains("Map/plan.png could not be put in place"))
      << app.m_ImportRefusal.Text().toStdString();
  const QStringList refused = QDir(home.dir()).entryList({"SystempConfig.refused-*"});
  ASSERT_EQ(refused.size(), 1);
  QStringList expected = before;
  expected.removeAll("SystempConfig");
  expected << refused[0];
  expected.sort();
  QStringList after = homeEntries();
  after.sort();
  EXPECT_EQ(after, expected) << "nothing else left behind";
  EXPECT_EQ(ReadFile(home.path(refused[0] + "/Map/plan.png")), "png");

  for (const char* table : {"LanTable-en.xml", "LanTable-ru.xml"}) {
    CLanTable::Global() = CLanTable(); // a load adds to the table
    ASSERT_TRUE(CLanTable::Global().Load(table));
    const QString text = app.ImportRefusalText();
    EXPECT_EQ(text, FormatText(GetLanText(13716), QString("SystempConfig"),
                               app.m_ImportRefusal.Text(), refused[0]));
    EXPECT_TRUE(text.contains(GetLanText(13717).section(u' ', 1, 3)));
    EXPECT_FALSE(GetLanText(13716).isEmpty());
  }
  CLanTable::Global() = CLanTable(); // a load adds to the table
  CLanTable::Global().Load("LanTable-en.xml");
}

// An older configuration names devices as they were named when it was exported: the recordings
// and pictures kept under the names in place follow the names it gives, devices that swapped names
// keep each their own, a device of another address under the same key moves nothing, and a name
// that another imported device holds leaves the folder where it is and says so. The log's rows
// name the moved recordings where they lie.
TEST_F(ConfigImportTest, AnOlderConfigurationTakesEachDevicesRecordingsToTheNameItGives) {
  StoreDevices(home.path("SoftData.ini"), {{1, "Front", "127.0.0.5"},
                                           {2, "Yard", "127.0.0.6"},
                                           {3, "Back ", "127.0.0.7"},
                                           {4, "Other", "127.0.0.8"},
                                           {6, "Path", "127.0.0.10"},
                                           {7, "Quiet", "127.0.0.11"}});
  StoreDevices(import("SoftData.ini"), {{1, "Gate", "127.0.0.5"},
                                        {2, "Back", "127.0.0.6"},
                                        {3, " Yard", "127.0.0.7"},
                                        {4, "Renamed", "10.0.0.1"},
                                        {5, "Lane", "127.0.0.9"},
                                        {6, "Lane", "127.0.0.10"},
                                        {7, "Loud", "10.0.0.2"}});
  const QString disk = home.path("C/"), normal = disk + "TavmoFile/REAL/Normal/";
  RECORD_CONFIG block;
  block.Disk[0] = disk;
  TDiskServer::Instance().OnRecordOptionsChanged(block, 0);
  app.m_SysConfig.Picture = "Pictures/";
  for (const char* name : {"Front", "Yard", "Back", "Other", "Path"})
    WriteFile(normal + name + "/2024_01_01/P_01/10_00_00.asf", name);
  WriteFile(home.path("Pictures/Front/2024-01-01/P_01/10_00_00_000.jpg"), "picture");

  ASSERT_NO_FATAL_FAILURE(ImportAndOpen());
  // The imported database logs the recordings of two devices.
  const auto logged = [&](const char* name) {
    return int(ExecuteInsert("insert into [Log](LogType,LogSubType,DETAIL) values(6,60002,?)",
                             {QString("Recording stopped %1:%2%1/2024_01_01/P_01/10_00_00.asf "
                                      "(cut)")
                                  .arg(name, normal)}));
  };
  const int front = logged("Front"), yard = logged("Yard");
  // Neither a folder that another imported device records into nor the recordings of a key whose
  // camera is elsewhere now (maybe another one) are mixed with it; both are named. Devices with
  // no folder have nothing to tell.
  EXPECT_EQ(app.MoveImportedDeviceFolders(),
            (QStringList{"Other (Renamed (10.0.0.1_8200))", "Path (Lane (127.0.0.9_8200))"}));
  // Its rows name the files where they lie now.
  const auto named = [&](int id) { return GetFieldTextByKey("Log", "DETAIL", "ID", id); };
  EXPECT_EQ(named(front),
            "Recording stopped Front:" + normal + "Gate/2024_01_01/P_01/10_00_00.asf (cut)");
  EXPECT_EQ(named(yard),
            "Recording stopped Yard:" + normal + "Back/2024_01_01/P_01/10_00_00.asf (cut)");
  EXPECT_EQ(ReadFile(normal + "Gate/2024_01_01/P_01/10_00_00.asf"), "Front");
  EXPECT_EQ(ReadFile(normal + "Back/2024_01_01/P_01/10_00_00.asf"), "Yard") << "swapped names";
  EXPECT_EQ(ReadFile(normal + "Yard/2024_01_01/P_01/10_00_00.asf"), "Back");
  EXPECT_EQ(ReadFile(normal + "Other/2024_01_01/P_01/10_00_00.asf"), "Other")
      << "another device under the same key";
  EXPECT_EQ(ReadFile(home.path("Pictures/Gate/2024-01-01/P_01/10_00_00_000.jpg")), "picture");
  EXPECT_EQ(QDir(normal).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList{"Back", "Gate", "Other", "Path", "Yard"}));
  EXPECT_TRUE(app.MoveImportedDeviceFolders().isEmpty()) << "once";
}

// A device that the import names after a folder that holds another camera's recordings (one
// deleted or renamed since) is never merged with them: that folder goes aside first, the device's
// own recordings and pictures take the name, and the notice says where the others are now. The
// log's rows follow both.
TEST_F(ConfigImportTest, ANewNameWhoseFolderHoldsAnotherCamerasFilesKeepsThemApart) {
  StoreDevices(home.path("SoftData.ini"), {{8, "Side", "127.0.62.7"}});
  StoreDevices(import("SoftData.ini"), {{8, "Moved7", "127.0.62.7"}});
  const QString disk = home.path("C/"), normal = disk + "TavmoFile/REAL/Normal/";
  RECORD_CONFIG block;
  block.Disk[0] = disk;
  TDiskServer::Instance().OnRecordOptionsChanged(block, 0);
  app.m_SysConfig.Picture = "Pictures/";
  const QString day = "/2026_01_05/P_01/";
  WriteFile(normal + "Side" + day + "10_00_00.asf", "Side's");
  WriteFile(normal + "Moved7" + day + "10_00_00.asf", "another camera's");
  WriteFile(home.path("Pictures/Moved7/2026-01-05/P_01/10_00_00_000.jpg"), "another picture");
  WriteFile(home.path("Pictures/Side/2026-01-05/P_01/11_00_00_000.jpg"), "Side's picture");

  ASSERT_NO_FATAL_FAILURE(ImportAndOpen());
  const int row =
      int(ExecuteInsert("insert into [Log](LogType,LogSubType,DETAIL) values(6,60002,?)",
                        {"Recording stopped Gone: " + normal + "Moved7" + day + "10_00_00.asf"}));
  QStringList apart;
  EXPECT_TRUE(app.MoveImportedDeviceFolders(&apart).isEmpty());
  const QString pictures = QDir::cleanPath(home.path("Pictures"));
  EXPECT_EQ(apart, (QStringList{FormatText(GetLanText(13880), normal + "Moved7", "Moved7",
                                           normal + "Moved7.kept-1"),
                                FormatText(GetLanText(13880), pictures + "/Moved7", "Moved7",
                                           pictures + "/Moved7.kept-1")}));
  EXPECT_EQ(GetFieldTextByKey("Log", "DETAIL", "ID", row),
            "Recording stopped Gone: " + normal + "Moved7.kept-1" + day + "10_00_00.asf");
  EXPECT_EQ(ReadFile(normal + "Moved7" + day + "10_00_00.asf"), "Side's");
  EXPECT_EQ(ReadFile(normal + "Moved7.kept-1" + day + "10_00_00.asf"), "another camera's");
  EXPECT_EQ(ReadFile(home.path("Pictures/Moved7/2026-01-05/P_01/11_00_00_000.jpg")),
            "Side's picture");
  EXPECT_EQ(ReadFile(home.path("Pictures/Moved7.kept-1/2026-01-05/P_01/10_00_00_000.jpg")),
            "another picture");
  EXPECT_EQ(QDir(normal).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList{"Moved7", "Moved7.kept-1"}));
  TDiskServer::Instance().OnRecordOptionsChanged(RECORD_CONFIG{}, 0);
}

TEST(RecordFolders, EveryPresentDiskGetsItsFoldersThenTheConfiguredFolders) {
  SeededHome home;
  CQelDvrClientApp app;
  app.m_strAppPath = home.dir();
  RECORD_CONFIG block;
  const QString c = home.path("C/"), d = home.path("D/");
  QDir().mkpath(c);
  QDir().mkpath(d);
  block.Disk[0] = c;
  block.Disk[3] = home.path("unplugged/");
  block.Disk[5] = d;
  TDiskServer::Instance().OnRecordOptionsChanged(block, 0);
  app.m_SysConfig.Picture = "Pictures/";
  app.m_SysConfig.DownRecord = "D:\\Down\\load";
  app.m_SysConfig.RecordCut = "";
  app.CreateRecordFolders();
  for (const QString& disk : {c, d})
    for (const char* kind : {"Normal", "Alarm"})
      EXPECT_TRUE(QFileInfo(disk + "TavmoFile/REAL/" + kind).isDir()) << disk.toStdString();
  EXPECT_FALSE(QFileInfo::exists(home.path("unplugged"))) << "a missing disk gets no folders";
  EXPECT_TRUE(QFileInfo(home.path("Pictures")).isDir());
  EXPECT_TRUE(QFileInfo(home.path("Down")).isDir());
  EXPECT_FALSE(QFileInfo::exists(home.path("Down/load"))) << "a name without a final separator";
}

namespace {

// Device 8 of the database at path, with this name and address (an area for it, once).
void storeDevice8(const QString& path, const QString& name, const QString& address) {
  const auto connection =
      db::Connection::Open(path, DatabasePassword(), db::OpenMode::Existing, nullptr);
  ASSERT_TRUE(connection);
  ASSERT_TRUE(connection->Execute(
      "insert or ignore into AreaMng(AreaID,AreaName,ParentAreaID) values(1,'Site',0)"));
  ASSERT_TRUE(connection->Execute("insert or replace into DevMng(DevID,AreaID,ServerName,DevIP,"
                                  "DevPort,HttpPort,nType,ChannelNum,LoginName,LoginPsw) "
                                  "values(8,1,?,?,'8200','80','64','1','admin','pw')",
                                  {name, address}));
}

// The start and stop rows of recordings (the device as the rows name it, the file), as the runs
// that made them wrote them into the database at path.
void storeRecordingRows(const QString& path,
                        const std::vector<std::pair<QString, QString>>& recordings) {
  const auto connection =
      db::Connection::Open(path, DatabasePassword(), db::OpenMode::Existing, nullptr);
  ASSERT_TRUE(connection);
  for (const auto& [device, file] : recordings)
    for (const QString& detail :
         {QString("Recording started %1: %2").arg(device.section(' ', 0, 0), file),
          QString("Recording stopped %1: %2 (operator)").arg(device, file)})
      ASSERT_TRUE(connection->Execute(
          "insert into [Log](OperationTime,UserName,LogType,LogSubType,DETAIL,UserID) "
          "values('2026-01-05 10:00:00','',6,60002,?,0)",
          {detail}));
}

} // namespace

// A start that imports an older configuration, in which a device had another name and another
// address: its recordings under the name it has now stay apart from it, and the operator reads
// where, on the screen and in the operation log.
TEST(ConfigImportAtStart, RecordingsThatStayApartAreNamedInTheNoticeAndTheLog) {
  SeededHome home;
  {
    TestApp first;
    ASSERT_TRUE(first.InitInstance()) << first.messages.join('\n').toStdString();
  }
  const QString normal = DeviceFolderParents(TDiskServer::Instance().GetRecordOptions(), {})[0];
  const QString recording = normal + "/Moved7/2026_01_05/P_01/10_00_00.asf";
  storeDevice8(home.path("SoftData.ini"), "VEZIDIVU_127.0.62.7_8200", "127.0.62.7");
  storeRecordingRows(home.path("SoftData.ini"), {{"Moved7 (127.0.62.8_8200)", recording}});
  WriteFile(home.path("SystempConfig/SoftData.ini"), ReadFile(home.path("SoftData.ini")));
  WriteFile(home.path("SystempConfig/Systemcfg.xml"), ReadFile(home.cfg()));
  storeDevice8(home.path("SoftData.ini"), "Moved7", "127.0.62.8");
  WriteFile(recording, "recorded at the new address");

  TestApp app;
  ASSERT_TRUE(app.InitInstance()) << app.messages.join('\n').toStdString();
  const QString notice =
      FormatText(GetLanText(13622), "Moved7 (VEZIDIVU_127.0.62.7_8200 (127.0.62.7_8200))");
  EXPECT_EQ(app.messages, QStringList{GetLanText(10292) + ": " + notice});
  EXPECT_EQ(ReadFile(recording), "recorded at the new address");
  ASSERT_TRUE(TLogServer::Instance().Flush(kWaitMs));
  EXPECT_EQ(
      GetRecordCount("SELECT * FROM [Log] WHERE UserID = 0 AND DETAIL = ?", {FitLogDetail(notice)}),
      1);
}

// A start that imports a configuration naming a device after a folder that holds another camera's
// recordings: the other camera's recordings go aside, the device's own take the name, the operator
// reads where on the screen and in the operation log, and the ledger rows follow both.
TEST(ConfigImportAtStart, AnotherCamerasRecordingsUnderTheNewNameGoAsideAndAreNamed) {
  SeededHome home;
  {
    TestApp first;
    ASSERT_TRUE(first.InitInstance()) << first.messages.join('\n').toStdString();
  }
  const QString normal = DeviceFolderParents(TDiskServer::Instance().GetRecordOptions(), {})[0];
  const QString day = "/2026_01_05/P_01/";
  const QString own = normal + "/Side" + day + "10_00_00.asf";
  const QString other = normal + "/Moved7" + day + "09_00_00.asf";
  // In place device 8 is "Side"; the archive, made since, names it "Moved7" and holds the rows of
  // both recordings.
  storeDevice8(home.path("SoftData.ini"), "Side", "127.0.62.7");
  storeRecordingRows(home.path("SoftData.ini"),
                     {{"Side (127.0.62.7_8200)", own}, {"Gone (127.0.62.9_8200)", other}});
  WriteFile(home.path("SystempConfig/SoftData.ini"), ReadFile(home.path("SoftData.ini")));
  WriteFile(home.path("SystempConfig/Systemcfg.xml"), ReadFile(home.cfg()));
  storeDevice8(home.path("SystempConfig/SoftData.ini"), "Moved7", "127.0.62.7");
  WriteFile(own, "Side's");
  WriteFile(other, "another camera's");

  TestApp app;
  ASSERT_TRUE(app.InitInstance()) << app.messages.join('\n').toStdString();
  const QString notice =
      FormatText(GetLanText(13880), normal + "/Moved7", "Moved7", normal + "/Moved7.kept-1");
  EXPECT_EQ(app.messages, QStringList{GetLanText(10292) + ": " + notice});
  EXPECT_EQ(ReadFile(normal + "/Moved7" + day + "10_00_00.asf"), "Side's");
  EXPECT_EQ(ReadFile(normal + "/Moved7.kept-1" + day + "09_00_00.asf"), "another camera's");
  EXPECT_FALSE(QFileInfo::exists(normal + "/Side"));
  ASSERT_TRUE(TLogServer::Instance().Flush(kWaitMs));
  EXPECT_EQ(
      GetRecordCount("SELECT * FROM [Log] WHERE UserID = 0 AND DETAIL = ?", {FitLogDetail(notice)}),
      1);
  EXPECT_EQ(GetRecordCount("SELECT * FROM [Log] WHERE DETAIL LIKE ?",
                           {"%" + normal + "/Moved7.kept-1" + day + "09_00_00.asf%"}),
            2)
      << "the other camera's rows name where its recording lies now";
}
