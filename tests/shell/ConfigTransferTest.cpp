// The settings panel behind its rights, and the configuration moving between two program folders:
// exported from one, imported into a fresh one, and found by the next start there.

#include "device/TreeContext.h"
#include "events/DiskServer.h"
#include "foundation/LanTable.h"
#include "foundation/XmlDom.h"
#include "shell/ShellFixture.h"
#include "support/LookCheck.h"
#include "support/TestPaths.h"
#include "support/ZipWriter.h"
#include "users/ConfigArchive.h"
#include "users/SettingManagerDlg.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinLayout.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <memory>

namespace {

// What a home holds, without the database's journal: a write in flight (the log's) leaves one for
// a moment.
QStringList HomeEntries(const QString& dir) {
  // Hidden entries are listed too, so a leftover dot file or staging folder also shows up when a
  // list taken before a command is compared with one taken after it. The listing is one level
  // deep: changes inside a subfolder do not appear.
  QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden);
  entries.removeIf([](const QString& name) { return name.endsWith("-journal"); });
  return entries;
}

// The panel with the user's answers scripted: the archive path and the menu command.
class ScriptedPanel : public TSettingManagerDlg {
public:
  // Returned as the operator's choice. While it is empty it stands for a chooser that was
  // cancelled.
  QString archive;
  // Stays 0 in these tests, so pressing the configuration button counts a menu but picks no
  // command; commands are sent through OnCommand instead.
  UINT menuChoice = 0;
  int menus = 0;
  // Counts how often a path was asked for, which lets a test prove that a refusal came before the
  // chooser.
  int chooserRuns = 0;

protected:
  // The argument is ignored, so export and import both get the same scripted path.
  QString ChooseArchive(bool) override {
    ++chooserRuns;
    return archive;
  }
  UINT TrackConfigMenu() override {
    ++menus;
    return menuChoice;
  }
};

// Answers every message box with its left button and records "caption: text".
class Boxes {
public:
  // A box that waits for its answer runs an event loop of its own, and the timer fires inside that
  // loop too. This is why a Boxes object must exist before the command that may open a box;
  // otherwise the test would hang there.
  Boxes() {
    timer_.setInterval(0);
    // The timer is the context object of the connection, so the lambda and its captured this
    // cannot be called once the Boxes object is gone.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<MyMessageBox*>(w); box && box->isVisible()) {
          // The text is read before the box is closed. Closing hides the box, and the isVisible()
          // check then keeps a later tick from recording it twice.
          shown << box->windowTitle() + ": " +
                       static_cast<QLabel*>(box->GetDlgItem(MyMessageBox::kMessageId))->text();
          box->done(IDOK);
        }
    });
    timer_.start();
  }
  QStringList shown;

private:
  QTimer timer_;
};

// Builds the same form that Boxes records. The text comes first in the arguments but last in the
// result: Box(10616, 10292) gives text 10292, a colon and a space, then text 10616.
QString Box(int text, int caption) { return GetLanText(caption) + ": " + GetLanText(text); }

// The tests share process-wide state: the skin folder, the language table, the tree context's
// hooks and login, and the panel's dialogs. SetUp fills these, and TearDown puts the dialogs back
// and clears the hooks, the login and the skin folder.
class ConfigTransfer : public testing::Test {
protected:
  void SetUp() override {
    Skin::SetFolder(VZ_SKIN_DIR);
    CLanTable::Global().Load("LanTable-en.xml");
    RecordInfos();
    // Each dialog is replaced by a function that notes its name, so a test can tell which button
    // led where without opening a real window.
    SettingPanelDialogs dialogs;
    dialogs.deviceManager = [this](QWidget*) { opened << "devices"; };
    dialogs.recordPlan = [this](QWidget*) { opened << "record plan"; };
    dialogs.alarmPlan = [this](QWidget*) { opened << "alarm plan"; };
    dialogs.userManager = [this](QWidget*) { opened << "users"; };
    dialogs.groupConfig = [this](QWidget*) { opened << "groups"; };
    dialogs.streamServers = [this](QWidget*) { opened << "stream servers"; };
    previousDialogs = SetSettingPanelDialogs(dialogs);
  }
  void TearDown() override {
    // The replaced functions and the two hooks below capture this fixture object, which is
    // destroyed after its test. Left in place, a later call would reach a dead object.
    SetSettingPanelDialogs(previousDialogs);
    TreeContext().ShowInfo = nullptr;
    TreeContext().WriteLog = nullptr;
    TreeContext().UserLevel = 0;
    TreeContext().UserRights = 0;
    Skin::SetFolder(QString());
  }
  // After a start: the main frame installs its own pop-up.
  void RecordInfos() {
    // Title and detail are joined with a bar, so a message without detail ends in a bare "|". The
    // log hook takes one text, in which the panel puts a line break between title and reason; the
    // tests turn one form into the other by replacing the bar.
    TreeContext().ShowInfo = [this](const QString& t, const QString& d) { infos << t + "|" + d; };
    TreeContext().WriteLog = [this](const QString& t, int, int) { logged << t; };
  }
  // Level 1 is the administrator and level 2 an ordinary user. The rights are a bit mask; 0x7FFF
  // is 32767, all fifteen low bits set.
  static void LogIn(int level, int rights) {
    TreeContext().UserLevel = level;
    TreeContext().UserRights = DWORD(rights);
  }
  // An administrator exports or imports with the archive given; the boxes shown.
  QStringList RunConfigCommand(UINT command, const QString& archive) {
    // Has to follow InitInstance, which puts its own pop-up in place of the recorder; the login is
    // likewise set anew here.
    RecordInfos();
    LogIn(1, 0x7FFF);
    // The log list is not cleared here, so a caller that compares it as a whole must clear it
    // first.
    infos.clear();
    Boxes boxes;
    ScriptedPanel panel;
    panel.OnInitDialog();
    panel.archive = archive;
    panel.OnCommand(command);
    // Gives the timer a few turns of the event loop, for a box that is still open when OnCommand
    // returns.
    QTest::qWait(5);
    return boxes.shown;
  }

  // Names of the dialogs opened, in order, as written by the functions set in SetUp.
  QStringList opened;
  QStringList infos;
  QStringList logged;
  SettingPanelDialogs previousDialogs;
};

// Table-driven: each row logs in with a level and a mask, presses one button, and checks three
// things together: the dialog opened, the refusal box and the number of menus.
TEST_F(ConfigTransfer, ButtonsOpenTheirDialogsBehindTheirRights) {
  SeededHome home;
  ScriptedPanel panel;
  panel.OnInitDialog();
  struct Case {
    const char* label;
    int level;
    int rights;
    const char* button;
    // An empty string differs from null: the press is allowed, but no dialog of the list opens.
    // The configuration button then shows its menu, and deploy shows nothing.
    const char* opens; // null: refused
    int menus;
  } cases[] = {
      {"device right", 2, 0x1, "BTN_DEVICE_MANAGE", "devices", 0},
      {"no device right", 2, 0x20, "BTN_DEVICE_MANAGE", nullptr, 0},
      {"record plan", 2, 0x2, "BTN_RECORD_PLAN", "record plan", 0},
      {"no record right", 2, 0x1, "BTN_RECORD_PLAN", nullptr, 0},
      {"alarm plan", 2, 0x4, "BTN_SCHEME_CONFIG", "alarm plan", 0},
      {"no alarm right", 1, 0x3, "BTN_SCHEME_CONFIG", nullptr, 0},
      {"users need no right", 2, 0, "BTN_USER_MANAGER", "users", 0},
      {"groups need no right", 2, 0, "BTN_GROUP_CONFIG", "groups", 0},
      {"stream servers: administrator", 1, 0, "BTN_STREAM_SVR_MANAGE", "stream servers", 0},
      {"stream servers: ordinary user", 2, 0x7FFF, "BTN_STREAM_SVR_MANAGE", nullptr, 0},
      {"configuration: administrator with 0x20", 1, 0x20, "BTN_USER_CONFIG", "", 1},
      {"configuration: ordinary user with 0x20", 2, 0x20, "BTN_USER_CONFIG", nullptr, 0},
      {"configuration: administrator without", 1, 0x1F, "BTN_USER_CONFIG", nullptr, 0},
      {"deploy changes nothing", 2, 0, "BTN_DEPLOY", "", 0},
  };
  for (const Case& c : cases) {
    LogIn(c.level, c.rights);
    opened.clear();
    // The panel is shared by all rows, so its count must restart. The Boxes object is made anew
    // for each row and starts empty by itself.
    panel.menus = 0;
    Boxes boxes;
    panel.OnButtonClicked(c.button);
    QTest::qWait(5);
    // Null and the empty string both expect an empty list here. The next check but one tells them
    // apart, since only null expects the refusal box.
    const QStringList expectedOpen = c.opens && *c.opens ? QStringList{c.opens} : QStringList{};
    EXPECT_EQ(opened, expectedOpen) << c.label;
    EXPECT_EQ(boxes.shown, c.opens ? QStringList{} : QStringList{Box(10616, 10292)}) << c.label;
    EXPECT_EQ(panel.menus, c.menus) << c.label;
  }
  // The commands check again: a menu reached otherwise does nothing for an ordinary user.
  LogIn(2, 0x7FFF);
  Boxes boxes;
  panel.OnCommand(TSettingManagerDlg::ID_EXPORT_CONFIG);
  QTest::qWait(5);
  EXPECT_EQ(boxes.shown, QStringList{Box(10616, 10292)});
  // The count runs over the whole test, so this also shows that no row of the table asked for a
  // path. For the command above it means the rights are checked before the chooser appears.
  EXPECT_EQ(panel.chooserRuns, 0);
}

// Covers three exports in a row with one panel: cancelled, successful and impossible to write. The
// staging folder in the home must be gone after the first two.
TEST_F(ConfigTransfer, ExportWithoutMapsAndACancelledExportLeaveNothingBehind) {
  SeededHome home;
  TestApp app;
  ASSERT_TRUE(app.InitInstance()) << app.messages.join('\n').toStdString();
  RecordInfos();
  LogIn(1, 0x7FFF);
  QTemporaryDir out;
  ScriptedPanel panel;
  panel.OnInitDialog();
  panel.OnCommand(TSettingManagerDlg::ID_EXPORT_CONFIG); // cancelled: no path
  EXPECT_TRUE(QDir(home.dir()).entryList({"SystempConfig*"}, QDir::AllEntries).isEmpty());
  // Cancelling is not an error, so the operator is told nothing.
  EXPECT_TRUE(infos.isEmpty());

  panel.archive = out.path() + "/SysConfig.conf";
  panel.OnCommand(TSettingManagerDlg::ID_EXPORT_CONFIG);
  EXPECT_EQ(infos, QStringList{GetLanText(10885) + "|"});
  EXPECT_TRUE(QDir(home.dir()).entryList({"SystempConfig*"}, QDir::AllEntries).isEmpty());
  QProcess unzip;
  // With -Z1 unzip prints bare entry names, one to a line and without header or totals, so the
  // lines can be counted. The test needs the unzip program on the machine.
  unzip.start("unzip", {"-Z1", panel.archive});
  ASSERT_TRUE(unzip.waitForFinished(30000));
  const QStringList names = QString(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  // Exactly two: without maps the archive has no Map entry, nor one for the folder itself.
  EXPECT_EQ(names.size(), 2) << names.join(' ').toStdString();
  EXPECT_TRUE(names.contains("SystempConfig/Systemcfg.xml"));
  EXPECT_TRUE(names.contains("SystempConfig/SoftData.ini"));

  // An archive that cannot be written is a failed export, told and logged with why.
  WriteFile(out.path() + "/file", "a file where a folder is named");
  // A path below a regular file cannot be created by any user, whereas a folder made read-only
  // would still let root write.
  panel.archive = out.path() + "/file/SysConfig.conf";
  infos.clear();
  logged.clear();
  panel.OnCommand(TSettingManagerDlg::ID_EXPORT_CONFIG);
  // The archive's path, then the system's own reason.
  const QString why = GetLanText(13720) + ": " + panel.archive + " (";
  ASSERT_EQ(infos.size(), 1);
  // Only the beginning is compared, up to the opening bracket, because the words after it come
  // from the system and may differ between machines.
  EXPECT_TRUE(infos[0].startsWith(GetLanText(10886) + "|" + why)) << infos[0].toStdString();
  ASSERT_EQ(logged.size(), 1);
  EXPECT_TRUE(logged[0].startsWith(GetLanText(10886) + "\n" + why)) << logged[0].toStdString();
}

// What a user sees moves with the archive: devices, users and maps, pictures included.
TEST_F(ConfigTransfer, AnExportImportedIntoAFreshFolderStartsWithTheSameContents) {
  QTemporaryDir out;
  const QString archive = out.path() + "/SysConfig.conf";
  {
    // Home and program live in this block alone, so the source is gone before the target is made
    // and cannot supply what the archive fails to carry.
    SeededHome source;
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    // This level 1 user is what the last start must find: with a user present it logs in once and
    // registers nobody.
    ASSERT_TRUE(ExecuteSql("insert into UserList(UserName,UserPsw,UserRight,RememberPwd,"
                           "DefaultUser,UserLevel) values('boss','x',32767,0,1,1)"));
    ASSERT_TRUE(ExecuteSql("insert into AreaMng(AreaName,ParentAreaID) values('site',0)"));
    ASSERT_TRUE(ExecuteSql("insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,"
                           "ChannelNum,LoginName,LoginPsw,RingTime) values(1,'gate',"
                           "'127.0.9.1',8200,80,16,0,'admin','pw',30)"));
    // The folder is MAP here but Map in the archive and after the import, so the stored path needs
    // more than a new root: its folder name changes too.
    WriteFile(source.path("MAP/plan_1.jpg"), "jpeg bytes");
    ASSERT_TRUE(ExecuteSql("insert into MapMng(MapName,ParentMapID,MapPath,DefaultMap) "
                           "values('ground',-1,?,'TRUE')",
                           {source.path("MAP/plan_1.jpg")}));
    RunConfigCommand(TSettingManagerDlg::ID_EXPORT_CONFIG, archive);
    ASSERT_EQ(infos, QStringList{GetLanText(10885) + "|"});
  }
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(archive).constData(), &st), 0);
  // The mask drops the file type bits and leaves the permissions. 0600 lets only the owner read
  // the archive, which carries the logins and passwords of users and devices.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  QProcess unzip;
  unzip.start("unzip", {"-l", archive});
  ASSERT_TRUE(unzip.waitForFinished(30000));
  EXPECT_TRUE(QString(unzip.readAllStandardOutput()).contains("SystempConfig/Map/plan_1.jpg"));

  SeededHome target;
  {
    // The import only unpacks into SystempConfig and asks for a restart. This program must end
    // before the next one starts, because it is the next start that takes the configuration over.
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(GetTableRowCount("DevMng"), 0);
    EXPECT_EQ(RunConfigCommand(TSettingManagerDlg::ID_IMPORT_CONFIG, archive),
              QStringList{Box(10873, 10292)});
    EXPECT_EQ(infos, QStringList{GetLanText(10872) + "|"});
    EXPECT_EQ(GetTableRowCount("DevMng"), 0) << "nothing applies before the next start";
    EXPECT_TRUE(QFileInfo(target.path("SystempConfig/SoftData.ini")).isFile());
  }
  TestApp next;
  ASSERT_TRUE(next.InitInstance()) << next.messages.join('\n').toStdString();
  EXPECT_EQ(next.registrations, 0) << "the imported users are there";
  EXPECT_EQ(next.logins, 1);
  EXPECT_EQ(GetFieldTextByKey("UserList", "UserName", "UserLevel", 1), "boss");
  EXPECT_EQ(GetFieldTextByKey("DevMng", "DevIP", "AreaID", 1), "127.0.9.1");
  const QString mapPath = GetFieldTextByKey("MapMng", "MapPath", "ParentMapID", -1);
  // The row was stored with the source's absolute path; finding the target's shows that it was
  // rewritten.
  EXPECT_EQ(mapPath, target.path("Map/plan_1.jpg"));
  EXPECT_EQ(ReadFile(mapPath), "jpeg bytes");
  // The start uses up the unpacked folder. If it stayed, the same configuration could be applied
  // again at a later start.
  EXPECT_FALSE(QFileInfo::exists(target.path("SystempConfig")));
}

// The texts of every row a configuration keeps (the logs and alarms are history, not settings).
QStringList StoredTexts() {
  QStringList texts;
  // The table names come from the database itself, so a table added later is searched as well.
  // sqlite_sequence is the engine's own bookkeeping.
  db::Recordset tables = OpenRecordset("select name from sqlite_master where type = 'table' and "
                                       "name not in ('Log', 'Alarm', 'sqlite_sequence')");
  for (; !tables.IsEOF(); tables.MoveNext()) {
    const QString table = VariantToString(tables.Field("name"));
    // A table name cannot be a bound parameter, so it is put into the text. The brackets quote it,
    // which matters for names that are also SQL words, such as Trigger.
    db::Recordset rows = OpenRecordset("select * from [" + table + "]");
    for (; !rows.IsEOF(); rows.MoveNext())
      for (const QString& field : rows.FieldNames())
        texts << table + "." + field + "=" + VariantToString(rows.Field(field));
  }
  return texts;
}

// Every path the exporting folder stored inside itself points into the importing folder, so the
// alarm sounds and the HTTP home are found after the old folder is gone; a path outside stays.
TEST_F(ConfigTransfer, AnImportedConfigurationPointsAtItsOwnFolder) {
  QTemporaryDir out;
  const QString archive = out.path() + "/SysConfig.conf";
  // Lies outside both homes and must come through unchanged. The file is never created, since only
  // its path is compared.
  const QString shared = out.path() + "/shared.wav";
  // Held by pointer so that the test can delete the old home at a chosen moment, after the export
  // and before the import.
  auto source = std::make_unique<SeededHome>();
  const QString sourceDir = source->dir();
  {
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    ASSERT_EQ(GetFieldTextByKey("Trigger", "AlarmSoundFile", "ID", 1),
              source->path("Sound/Alarm1.wav"));
    // Row 1 keeps its path inside the home and row 2 gets one outside, so one table holds both
    // kinds: the first must be rewritten, the second left alone.
    ASSERT_TRUE(ExecuteSql("update Trigger set AlarmSoundFile = ? where ID = 2", {shared}));
    ASSERT_TRUE(ExecuteSql("insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,"
                           "ChannelNum,LoginName,LoginPsw,RingTime,SoundFile) values(0,'gate',"
                           "'127.0.9.1',8200,80,16,0,'admin','pw',30,?)",
                           {source->path("Sound/Alarm1.wav")}));
    ASSERT_EQ(GetFieldTextByKey("HTTPSERVER", "HttpHomePath", "ID", 1), source->path("www/"));
    // The settings file gets the same mix: Picture and Disk lie inside the home and must move,
    // DownRecord lies outside and must stay.
    ASSERT_TRUE(SetSystemCfgText("Picture", source->path("Picture/")));
    ASSERT_TRUE(SetSystemCfgText("DownRecord", out.path() + "/Download/"));
    ASSERT_TRUE(SetSystemCfgText("Disk", source->path("Record/")));
    RunConfigCommand(TSettingManagerDlg::ID_EXPORT_CONFIG, archive);
    ASSERT_EQ(infos, QStringList{GetLanText(10885) + "|"});
  }
  source.reset(); // the old program folder is deleted
  ASSERT_FALSE(QFileInfo::exists(sourceDir));

  SeededHome target;
  {
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    RunConfigCommand(TSettingManagerDlg::ID_IMPORT_CONFIG, archive);
    ASSERT_EQ(infos, QStringList{GetLanText(10872) + "|"});
  }
  TestApp next;
  ASSERT_TRUE(next.InitInstance()) << next.messages.join('\n').toStdString();
  const QString sound = target.path("Sound/Alarm1.wav");
  EXPECT_EQ(GetFieldTextByKey("Trigger", "AlarmSoundFile", "ID", 1), sound);
  EXPECT_EQ(GetFieldTextByKey("Trigger", "AlarmSoundFile", "ID", 10), sound);
  EXPECT_TRUE(QFileInfo(sound).isFile());
  EXPECT_EQ(GetFieldTextByKey("Trigger", "AlarmSoundFile", "ID", 2), shared);
  EXPECT_EQ(GetFieldTextByKey("DevMng", "SoundFile", "DevID", 1), sound);
  EXPECT_EQ(GetFieldTextByKey("HTTPSERVER", "HttpHomePath", "ID", 1), target.path("www/"));
  EXPECT_EQ(next.m_SysConfig.Picture, target.path("Picture/"));
  EXPECT_EQ(next.m_SysConfig.DownRecord, out.path() + "/Download/");
  EXPECT_EQ(TDiskServer::Instance().GetRecordOptions().Disk[0], target.path("Record/"));
  // The checks above name single fields; this one searches every kept row for the old folder's
  // path, anywhere within a value. The settings file is searched the same way below.
  EXPECT_EQ(StoredTexts().filter(sourceDir), QStringList{});
  EXPECT_FALSE(QString::fromUtf8(ReadFile(target.cfg())).contains(sourceDir));
}

// One running program is given a series of bad archives. After the refusals the home must list the
// same entries as before, so nothing is left for a later start to pick up.
TEST_F(ConfigTransfer, ARefusedArchiveChangesNothingAndSaysWhy) {
  SeededHome home;
  TestApp app;
  ASSERT_TRUE(app.InitInstance());
  RecordInfos();
  LogIn(1, 0x7FFF);
  QTemporaryDir out;
  ScriptedPanel panel;
  panel.OnInitDialog();
  panel.archive = out.path() + "/broken.conf";
  WriteFile(panel.archive, "PK but not really");
  // Taken after the start, so that files the program creates for itself do not count as a change.
  const QStringList before = HomeEntries(home.dir());
  // Stays alive to the end of the test and gathers every box, so the later check for emptiness
  // covers all the imports before it.
  Boxes boxes;
  panel.OnCommand(TSettingManagerDlg::ID_IMPORT_CONFIG);
  QTest::qWait(5);
  EXPECT_EQ(infos, QStringList{GetLanText(10874) + "|" + GetLanText(13850)});
  EXPECT_EQ(logged, QStringList{GetLanText(10874) + "\n" + GetLanText(13850)})
      << "the operation log keeps the reason";
  EXPECT_TRUE(boxes.shown.isEmpty());
  EXPECT_EQ(HomeEntries(home.dir()), before);

  // A zip whose database is no database of this installation: refused by the start's own checks.
  const QString fake = out.path() + "/fake.conf";
  QTemporaryDir pack;
  WriteFile(pack.path() + "/SystempConfig/SoftData.ini", "not a database");
  // The settings are the genuine ones, which leaves the database as the one possible cause of the
  // refusal.
  WriteFile(pack.path() + "/SystempConfig/Systemcfg.xml", ReadFile(home.cfg()));
  ASSERT_EQ(zipDir(pack.path() + "/SystempConfig", fake), 1);
  panel.archive = fake;
  infos.clear();
  logged.clear();
  panel.OnCommand(TSettingManagerDlg::ID_IMPORT_CONFIG);
  ASSERT_EQ(infos.size(), 1);
  // The words are compared as plain English, which holds because SetUp loaded the English table.
  EXPECT_TRUE(infos[0].startsWith(GetLanText(10874) + "|SoftData.ini is not a usable database"))
      << infos[0].toStdString();
  ASSERT_EQ(logged.size(), 1);
  EXPECT_EQ(logged[0], QString(infos[0]).replace('|', '\n'));

  // An archive cut short: refused, told and logged with why.
  const QByteArray whole = ReadFile(fake);
  // A zip keeps its directory of entries at the end, so the first half of the file has lost it.
  panel.archive = out.path() + "/cut.conf";
  WriteFile(panel.archive, whole.left(whole.size() / 2));
  infos.clear();
  logged.clear();
  panel.OnCommand(TSettingManagerDlg::ID_IMPORT_CONFIG);
  ASSERT_EQ(infos.size(), 1);
  // The 1 is the bar after the title: anything longer has a detail, whose exact wording is left
  // open.
  EXPECT_GT(infos[0].size(), GetLanText(10874).size() + 1) << "a reason follows";
  EXPECT_EQ(logged, QStringList{QString(infos[0]).replace('|', '\n')});
  EXPECT_EQ(HomeEntries(home.dir()), before);

  // Half a configuration: each sound file alone is refused, naming the one that is missing.
  for (const char* alone : {"Systemcfg.xml", "SoftData.ini"}) {
    SCOPED_TRACE(alone);
    QTemporaryDir half;
    WriteFile(half.path() + "/SystempConfig/" + alone, ReadFile(home.path(alone)));
    panel.archive = out.path() + "/half.conf";
    ASSERT_EQ(zipDir(half.path() + "/SystempConfig", panel.archive), 1);
    infos.clear();
    panel.OnCommand(TSettingManagerDlg::ID_IMPORT_CONFIG);
    // The reason must name the file that was left out, not the one present: with only SoftData.ini
    // packed, it names Systemcfg.xml.
    const QString missing = QString(alone) == "SoftData.ini" ? "Systemcfg.xml" : "SoftData.ini";
    EXPECT_EQ(infos, QStringList{GetLanText(10874) + "|" + LAN_TEXT(13870, {missing}).Text()});
    EXPECT_TRUE(boxes.shown.isEmpty()) << "no restart is asked for";
    EXPECT_EQ(HomeEntries(home.dir()), before);
  }
}

// Every kind of refusal, of the archive's checks and of the checks a start makes, reaches the
// operator and the operation log in his language, the system's words (the engine's) after it.
TEST_F(ConfigTransfer, EveryRefusalIsShownAndLoggedInTheOperatorsLanguage) {
  SeededHome home;
  TestApp app;
  ASSERT_TRUE(app.InitInstance());
  QTemporaryDir out;
  const QByteArray settings = ReadFile(home.cfg());
  const QString fewTables = out.filePath("few.db");
  {
    // The program's own password is used so that the file opens as a database and the refusal
    // comes from the missing tables. The block closes it before its bytes are read for the
    // archive.
    const auto db = CreateDatabase(fewTables, DatabasePassword(), {});
    ASSERT_TRUE(db && db->Execute("create table UserList (UserID INTEGER PRIMARY KEY)"));
  }
  // One settings entry and 256 pictures make 257, one more than the 256 that the expected message
  // names.
  std::vector<ZipEntry> tooMany{{"SystempConfig/Systemcfg.xml", settings}};
  for (int i = 0; i < 256; ++i)
    tooMany.push_back({"SystempConfig/Map/" + QByteArray::number(i) + ".jpg", "j"});
  // The settings stay valid and are followed by 2 << 20 = 2,097,152 spaces, so size is what gets
  // this archive refused.
  const std::vector<ZipEntry> large{
      {"SystempConfig/Systemcfg.xml", settings + QByteArray(2 << 20, ' ')}};
  // Each row is wrong in one way, so its reason is unambiguous. Two are easily misread: mode
  // 0120777 marks an entry as a symbolic link, and the "twice" row names one file in two
  // spellings, which count as the same once backslash and letter case are levelled.
  const struct {
    const char* label;
    std::vector<ZipEntry> entries; // empty: the archive is the bytes below
    QByteArray bytes;
    // Kept as number and arguments, not as finished text. Text() is called after each language is
    // loaded, so the same rows serve both passes.
    LAN_TEXT reason;
    bool systemWords = false; // the engine's words or the tables' names stand for "\x01"
  } cases[] = {
      {"no archive", {}, "this is not a zip archive\n", LAN_TEXT(13850)},
      {"no configuration", {{"SystempConfig/Map/a.jpg", "a"}}, {}, LAN_TEXT(13850)},
      {"too many entries", tooMany, {}, LAN_TEXT(13852, {"256"})},
      {"too large", large, {}, LAN_TEXT(13853)},
      {"leaves its folder",
       {{"SystempConfig/Systemcfg.xml", settings}, {"SystempConfig/../evil.jpg", "x"}},
       {},
       LAN_TEXT(13854, {"SystempConfig/../evil.jpg"})},
      {"link",
       {{"SystempConfig/Systemcfg.xml", "/etc/passwd", 0120777}},
       {},
       LAN_TEXT(13855, {"SystempConfig/Systemcfg.xml"})},
      {"foreign entry",
       {{"SystempConfig/Systemcfg.xml", settings}, {"SystempConfig/autostart.desktop", "x"}},
       {},
       LAN_TEXT(13856, {"SystempConfig/autostart.desktop"})},
      {"twice",
       {{"SystempConfig/Systemcfg.xml", settings}, {"SystempConfig\\systemcfg.xml", settings}},
       {},
       LAN_TEXT(13857, {"SystempConfig/Systemcfg.xml"})},
      {"settings damaged",
       {{"SystempConfig/Systemcfg.xml", "<Other/>"}},
       {},
       LAN_TEXT(13863, {"Systemcfg.xml"})},
      {"setting missing",
       {{"SystempConfig/Systemcfg.xml", "<Config/>"}},
       {},
       LAN_TEXT(13864, {"Systemcfg.xml", "Config/Path"})},
      {"no database",
       {{"SystempConfig/Systemcfg.xml", settings}, {"SystempConfig/SoftData.ini", "no database"}},
       {},
       LAN_TEXT(13865, {"SoftData.ini"}, "\x01"),
       true},
      {"tables missing",
       {{"SystempConfig/SoftData.ini", ReadFile(fewTables)}},
       {},
       LAN_TEXT(13866, {"SoftData.ini", "\x01"}),
       true},
  };
  // A damaged entry: the settings' bytes changed inside the archive, its checksum kept.
  const QString damaged = out.filePath("damaged.conf");
  // A fixed sequence of values from 0 to 250, the same on every run: i = 1 gives 7919 % 251 = 138.
  // It lengthens the entry so that the bytes changed below lie within its data.
  QByteArray noise;
  for (int i = 0; i < 4096; ++i)
    noise += char((i * 7919) % 251);
  WriteZip(damaged, {{"SystempConfig/Systemcfg.xml", settings + noise}});
  QByteArray damagedBytes = ReadFile(damaged);
  // Offsets 200 to 259 lie past the start of the entry's header, which is 30 bytes and a
  // 27-character name. XOR with a value other than zero changes every byte it touches, and the
  // length stays the same.
  for (qsizetype i = 200; i < 260; ++i)
    damagedBytes[i] = char(damagedBytes[i] ^ 0x33);

  const QStringList before = HomeEntries(home.dir());
  QStringList english;
  for (const char* table : {"LanTable-en.xml", "LanTable-ru.xml"}) {
    CLanTable::Global() = CLanTable(); // a load adds to the table
    ASSERT_TRUE(CLanTable::Global().Load(table));
    QStringList reasons;
    // Runs one import and checks box, message and log together. A failed ASSERT leaves only this
    // lambda, without adding a reason, and the loop goes on with the next archive.
    const auto refuse = [&](const std::string& label, const QString& archive,
                            const LAN_TEXT& reason, bool systemWords) {
      const QStringList boxes = RunConfigCommand(TSettingManagerDlg::ID_IMPORT_CONFIG, archive);
      EXPECT_TRUE(boxes.isEmpty()) << label;
      ASSERT_EQ(infos.size(), 1) << label;
      // Takes everything after the first bar, so a bar within the reason itself would be kept.
      const QString shown = infos[0].section(u'|', 1);
      EXPECT_EQ(infos[0].section(u'|', 0, 0), GetLanText(10874)) << label;
      // The marker "\x01" stands where foreign words begin. The expected text is cut there and
      // compared as a beginning only.
      if (systemWords)
        EXPECT_TRUE(shown.startsWith(reason.Text().section(QChar(1), 0, 0)))
            << label << ": " << shown.toStdString();
      else
        EXPECT_EQ(shown, reason.Text()) << label;
      // Without this, a number absent from the table could pass the comparison above as two empty
      // texts.
      EXPECT_FALSE(reason.Text().isEmpty()) << label << ": a text of the table";
      // value() gives an empty string when nothing was logged, so the check fails instead of
      // reading outside the list.
      EXPECT_EQ(logged.value(logged.size() - 1), QString(infos[0]).replace(u'|', u'\n')) << label;
      reasons << shown;
    };
    for (const auto& c : cases) {
      const QString archive = out.filePath(QString("%1.conf").arg(c.label));
      // The second language uses the same file names, so the archive of the first pass is removed
      // before a new one is written.
      QFile::remove(archive);
      if (c.entries.empty())
        WriteFile(archive, c.bytes);
      else
        WriteZip(archive, c.entries);
      logged.clear();
      refuse(c.label, archive, c.reason, c.systemWords);
    }
    const QString cut = out.filePath("damaged-copy.conf");
    WriteFile(cut, damagedBytes);
    logged.clear();
    refuse("damaged", cut, LAN_TEXT(13851), false);
    // The first pass stores its reasons; the second compares with them one by one, which relies on
    // both passes visiting the archives in the same order.
    if (english.isEmpty()) {
      english = reasons;
    } else {
      // Must come before the loop: a refusal that failed early adds no reason, and the shorter
      // list would be read past its end.
      ASSERT_EQ(reasons.size(), english.size());
      for (qsizetype i = 0; i < reasons.size(); ++i)
        EXPECT_NE(reasons[i], english[i]) << "told in the language loaded";
    }
  }
  EXPECT_EQ(HomeEntries(home.dir()), before);
  // The table outlives the test, and SetUp loads English without emptying it first, so the Russian
  // texts have to be cleared here.
  CLanTable::Global() = CLanTable();
  CLanTable::Global().Load("LanTable-en.xml");
}

// Pictures of the panel in every language, for a person to look at; they must fit.
TEST_F(ConfigTransfer, ThePanelFitsInEveryLanguage) {
  SeededHome home;
  for (const char* lang : {"cn", "en", "ptg", "ru"}) {
    CLanTable::Global() = CLanTable(); // a load adds to the table
    ASSERT_TRUE(CLanTable::Global().Load(QString("LanTable-%1.xml").arg(lang)));
    // Made after the table is loaded, so that each language gets a panel initialised with its own
    // texts.
    ScriptedPanel panel;
    panel.OnInitDialog();
    // Puts the right edge 20 pixels from the border of a 1280 by 800 screen, the same area the
    // check below uses: a panel 300 wide would start at 960.
    panel.move(1280 - panel.width() - 20, 80);
    panel.show();
    QTest::qWait(20);
    EXPECT_EQ(look::Faults(&panel, QRect(0, 0, 1280, 800)), QStringList{}) << lang;
    // The path is relative, so the pictures land in the working directory, one per language, and
    // replace those of an earlier run.
    EXPECT_TRUE(panel.grab().save(QString("settings_panel_%1.png").arg(lang)));
  }
  CLanTable::Global() = CLanTable();
  CLanTable::Global().Load("LanTable-en.xml");
}

} // namespace
