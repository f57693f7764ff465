#include "adapters/LanSearchSdk.h"
#include "device/HostClassifier.h"
#include "device/ObjectRegistry.h"
#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "foundation/XmlDom.h"
#include "foundation/XmlText.h"
#include "platform/Format.h"
#include "platform/SettingsStore.h"
#include "shell/LocalDatabase.h"
#include "shell/ShellFixture.h"
#include "shell/SingleInstance.h"
#include "support/ScopedMount.h"
#include "support/WaitUntil.h"
#include "users/LogServer.h"

#include <QSignalSpy>
#include <QThread>

#include <memory>
#include <mutex>
#include <string>

namespace {

void addUser(const QString& name) {
  ASSERT_TRUE(ExecuteSql(
      "insert into UserList(UserName,UserPsw,UserRight,RememberPwd,DefaultUser, UserLevel) "
      "values(?,'x','32767','0','1','1')",
      {name}));
}

} // namespace

TEST(Startup, AnEmptyFolderIsSeededAndReachesTheRegistrationThenTheLogin) {
  SeededHome home;
  {
    TestApp app;
    ASSERT_TRUE(app.InitInstance()) << app.messages.join('\n').toStdString();
    EXPECT_EQ(app.registrations, 1);
    EXPECT_EQ(app.logins, 0);
    EXPECT_TRUE(app.messages.isEmpty()) << app.messages.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.path("SoftData.ini")));
    EXPECT_EQ(app.m_pConnection, AppConnection());
    EXPECT_EQ(app.m_bStarted, 1);
    EXPECT_EQ(app.m_strAppPath, home.dir());
    EXPECT_EQ(app.m_nLanguage, 1);
    EXPECT_EQ(app.m_LangID, 1033);
    EXPECT_EQ(app.m_LocalIpList.isEmpty(), false);
    ASSERT_TRUE(app.m_pMainWnd);
    EXPECT_EQ(app.m_pMainWnd->windowTitle(), "VornZUD");
    EXPECT_TRUE(app.m_pMainWnd->isVisible());
    EXPECT_TRUE(QFileInfo(home.path("Record/TavmoFile/REAL/Normal")).isDir());
    EXPECT_TRUE(QFileInfo(home.path("Picture")).isDir());
    EXPECT_EQ(&TheApp(), &app);
    ASSERT_TRUE(app.m_pDeviceCache);
    EXPECT_EQ(GetDeviceCache(), app.m_pDeviceCache);
    EXPECT_EQ(IP_NET_DVR_StartSearchIPC(), 0) << "the LAN search library was started";
    IP_NET_DVR_StopSearchIPC();
    EXPECT_TRUE(GetHostServices().Probe) << "the loader can probe domain hosts";
    // The document template is registered; nothing is ever opened from it.
    ASSERT_TRUE(app.m_DocTemplate);
    EXPECT_EQ(app.m_DocTemplate->ResourceId, 120u);
    EXPECT_EQ(app.m_DocTemplate->GetDocString(0), "QelDvrClient");
    EXPECT_EQ(app.m_DocTemplate->GetDocString(5), "QelDvrClient.Document");
    EXPECT_EQ(app.m_DocTemplate->GetDocString(6), "QelDvrC Document");
    EXPECT_EQ(app.m_DocTemplate->GetDocString(7), "");
    EXPECT_EQ(app.m_DocTemplate->OpenDocumentCount(), 0);
    addUser("admin");
  }
  EXPECT_FALSE(GetDeviceCache()) << "the cache went with its application";
  TestApp second;
  ASSERT_TRUE(second.InitInstance());
  EXPECT_EQ(second.registrations, 0);
  EXPECT_EQ(second.logins, 1);
}

TEST(Startup, CancellingTheUserStepEndsTheStart) {
  SeededHome home;
  TestApp app;
  app.registrationResult = IDCANCEL;
  EXPECT_FALSE(app.InitInstance());
  EXPECT_FALSE(app.m_pMainWnd);
  EXPECT_FALSE(app.m_DocTemplate);
  EXPECT_EQ(app.m_bStarted, 0);
  EXPECT_EQ(app.ExitInstance(), 0) << "the exit work may run again";
}

// A database that exists but cannot be opened is reported; no registration follows.
TEST(Startup, ADatabaseThatCannotBeOpenedEndsTheStart) {
  SeededHome home;
  QDir().mkpath(home.path("SoftData.ini"));
  TestApp app;
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(app.registrations + app.logins, 0);
  ASSERT_EQ(app.messages.size(), 1);
  EXPECT_TRUE(app.messages[0].startsWith(GetLanText(10122) + ": "))
      << app.messages[0].toStdString();
  EXPECT_TRUE(QFileInfo(home.path("SoftData.ini")).isDir()) << "left as it was";
}

// While a program runs for the folder, a second start touches nothing there: no database, no
// import, no language change and no save at exit; it asks the first to show itself.
TEST(Startup, ASecondStartRaisesTheRunningProgramAndEnds) {
  SeededHome home;
  SingleInstance running(home.dir());
  ASSERT_TRUE(running.Claim());
  QSignalSpy asked(&running, &SingleInstance::activationRequested);
  WriteFile(home.path("SystempConfig/SoftData.ini"), "waiting import");
  SettingsStore::RegSetString("Software\\TAVMOSOFT\\VornZUD", "LANG", "1049");
  const QByteArray cfg = ReadFile(home.cfg());

  TestApp second;
  EXPECT_FALSE(second.InitInstance());
  second.ExitInstance();
  EXPECT_EQ(second.messages, QStringList(GetLanText(10292) + ": " + GetLanText(10123)));
  EXPECT_EQ(asked.count(), 1);
  EXPECT_FALSE(QFileInfo::exists(home.path("SoftData.ini")));
  EXPECT_TRUE(QFileInfo::exists(home.path("SystempConfig/SoftData.ini")));
  EXPECT_EQ(ReadFile(home.cfg()), cfg);
  EXPECT_EQ(second.registrations + second.logins, 0);
  SettingsStore::remove(SettingsStore::registryKey("Software\\TAVMOSOFT\\VornZUD", "LANG"));
}

TEST(Startup, TheRunningProgramComesToTheFront) {
  SeededHome home;
  TestApp first;
  ASSERT_TRUE(first.InitInstance());
  first.m_pMainWnd->showMinimized();
  {
    TestApp second;
    EXPECT_FALSE(second.InitInstance());
  }
  EXPECT_TRUE(first.m_pMainWnd->isVisible());
  EXPECT_TRUE(first.m_pMainWnd->windowState() & Qt::WindowMaximized);
  EXPECT_FALSE(first.m_pMainWnd->windowState() & Qt::WindowMinimized);
  EXPECT_EQ(&TheApp(), &first) << "the first is the application again";
}

// The import is in place before anything reads the settings or the database.
TEST(Startup, AWaitingImportIsAppliedBeforeItIsRead) {
  SeededHome home;
  WriteFile(home.path("SystempConfig/Systemcfg.xml"),
            ReadFile(home.cfg()).replace("cursel=\"2\"", "cursel=\"4\""));
  WriteFile(home.path("SystempConfig/Map/plan.png"), "png");
  TestApp app;
  ASSERT_TRUE(app.InitInstance());
  EXPECT_EQ(app.m_nLanguage, 3);
  EXPECT_EQ(app.m_LangID, 1049);
  EXPECT_EQ(ReadFile(home.path("Map/plan.png")), "png");
  EXPECT_FALSE(QFileInfo::exists(home.path("SystempConfig")));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// A garbage database waiting in the import folder once replaced the working one, and the next
// start asked for a first administrator.
TEST(Startup, ARefusedImportIsShownAndTheStartKeepsItsOwnDatabase) {
  SeededHome home;
  {
    TestApp first;
    ASSERT_TRUE(first.InitInstance());
    addUser("admin");
  }
  WriteFile(home.path("SystempConfig/SoftData.ini"), "garbage, not a database");
  TestApp app;
  ASSERT_TRUE(app.InitInstance()) << app.messages.join('\n').toStdString();
  ASSERT_EQ(app.messages.size(), 1);
  EXPECT_TRUE(app.messages[0].startsWith(GetLanText(10122) + ": ") &&
              app.messages[0].contains("SoftData.ini is not a usable database"))
      << app.messages[0].toStdString();
  EXPECT_EQ(app.registrations, 0);
  EXPECT_EQ(app.logins, 1);
  // Written to the operation log as well, under no user: it happened before anyone logged in.
  ASSERT_TRUE(TLogServer::Instance().Flush(kWaitMs));
  EXPECT_EQ(GetRecordCount("SELECT * FROM [Log] WHERE UserID = 0 AND DETAIL = ?",
                           {FitLogDetail(app.messages[0].mid(GetLanText(10122).size() + 2))}),
            1);
}

TEST(Startup, TheCommandLineAsksForTheSplash) {
  for (const bool splash : {false, true}) {
    SeededHome home;
    TestApp app;
    app.m_Arguments = {"vornzud", "--home", home.dir()};
    if (splash)
      app.m_Arguments << "--splash";
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.m_bShowSplash, splash ? 1 : 0);
  }
}

TEST(Startup, InstallationLanguageValues) {
  const struct {
    const char* value;
    int cursel;
  } cases[] = {{"2052", 1}, {"1033", 2}, {"1046", 3}, {"1049", 4}, {"1041", 0}, {"", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(CurselOfInstallLanguage(c.value), c.cursel) << c.value;
  const WORD ids[] = {2052, 1033, 2070, 1049};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(LanguageIdOfIndex(i), ids[i]);
  EXPECT_EQ(LanguageIdOfIndex(-1), 0);
  EXPECT_EQ(LanguageIdOfIndex(4), 0);
}

// A settings file that cannot be read once left the program on its defaults (recording disks,
// reserve and disk-full policy reverted) and skipped every save without a word. It is kept aside,
// the shipped file takes its place, the operator is told once, and saves work again.
TEST(Startup, ABrokenSettingsFileIsKeptAsideReplacedAndReported) {
  const QByteArray shipped = ReadFile(Folders::ResourcePath("home/Systemcfg.xml"));
  const struct {
    const char* label;
    QByteArray bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated", shipped.left(shipped.size() / 2)},
      {"garbage", QByteArray("\x89PNG\r\n\x1a\n\0\0 not settings", 24)},
      {"another root", "<Settings><Path/></Settings>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SeededHome home;
    WriteFile(home.cfg(), c.bytes);
    {
      TestApp app;
      ASSERT_TRUE(app.InitInstance());
      ASSERT_EQ(app.messages.size(), 1) << app.messages.join('\n').toStdString();
      EXPECT_TRUE(app.messages[0].startsWith(GetLanText(10122) + ": "));
      EXPECT_TRUE(app.messages[0].contains("Systemcfg.xml.broken-"))
          << app.messages[0].toStdString();
      EXPECT_EQ(ReadFile(home.cfg()), shipped);
      const QStringList aside = QDir(home.dir()).entryList({"Systemcfg.xml.broken-*"});
      ASSERT_EQ(aside.size(), 1);
      EXPECT_EQ(ReadFile(home.path(aside[0])), c.bytes) << "kept as it was";
      EXPECT_EQ(app.m_SysConfig.RecordConfig.ResSize, 10240) << "the shipped settings are read";
      app.m_SysConfig.RecordConfig.ProcDiskFull = 1;
      app.m_SysConfig.RecordConfig.ResSize = 512;
      app.SaveSystemConfig();
    }
    TestApp again;
    ASSERT_TRUE(again.InitInstance());
    EXPECT_TRUE(again.messages.isEmpty()) << again.messages.join('\n').toStdString();
    EXPECT_EQ(again.m_SysConfig.RecordConfig.ProcDiskFull, 1) << "the save was kept";
    EXPECT_EQ(again.m_SysConfig.RecordConfig.ResSize, 512);
    EXPECT_EQ(QDir(home.dir()).entryList({"Systemcfg.xml.broken-*"}).size(), 1);
  }
}

namespace {

// A start-up that notes on which thread each box is shown.
class BoxThreadApp : public TestApp {
public:
  bool boxesOnGuiThread = true;

protected:
  int ShowMessage(const QString& text, const QString& caption, int type) override {
    boxesOnGuiThread = boxesOnGuiThread && QThread::currentThread() == qApp->thread();
    return TestApp::ShowMessage(text, caption, type);
  }
};

} // namespace

// A well-formed file that is not UTF-8 is no broken file: its settings are read. Its bytes that do
// not decode are kept: the file as it was is set aside before anything writes it, and one box on
// the user-interface thread says so at that start; the file comes the program's own or with an
// import.
TEST(Startup, ASettingsFileWithTextThatDoesNotDecodeIsReadKeptAsideAndReportedOnce) {
  const QByteArray shipped = ReadFile(Folders::ResourcePath("home/Systemcfg.xml"));
  const QByteArray latin1 = QByteArray(shipped).replace("English", "Engl\xe9sh");
  ASSERT_NE(latin1, shipped);
  for (const char* road : {"own", "imported"}) {
    SCOPED_TRACE(road);
    SeededHome home;
    WriteFile(road == std::string("own") ? home.cfg() : home.path("SystempConfig/Systemcfg.xml"),
              latin1);
    {
      BoxThreadApp app;
      ASSERT_TRUE(app.InitInstance());
      const QString aside = "Systemcfg.xml.undecoded";
      EXPECT_EQ(app.messages,
                QStringList{GetLanText(10292) + ": " + FormatText(GetLanText(13590), aside)});
      EXPECT_TRUE(app.boxesOnGuiThread);
      EXPECT_TRUE(QDir(home.dir()).entryList({"Systemcfg.xml.broken-*"}).isEmpty());
      EXPECT_EQ(ReadFile(home.path(aside)), latin1) << "kept as it was";
      EXPECT_EQ(app.m_SysConfig.RecordConfig.ResSize, 10240);
      bool lossless = false;
      DecodeXmlBytes(ReadFile(home.cfg()), &lossless);
      EXPECT_TRUE(lossless) << "written again from what could be read";
      app.m_SysConfig.RecordConfig.ResSize = 512;
      EXPECT_TRUE(app.SaveSystemConfig());
      EXPECT_TRUE(SetSystemCfgText("ShowScale", "0"));
    }
    TestApp again;
    ASSERT_TRUE(again.InitInstance());
    EXPECT_TRUE(again.messages.isEmpty()) << again.messages.join('\n').toStdString();
    EXPECT_EQ(again.m_SysConfig.RecordConfig.ResSize, 512) << "the save was kept";
    EXPECT_EQ(again.m_SysConfig.ShowScale, 0);
    EXPECT_EQ(QDir(home.dir()).entryList({"Systemcfg.xml.undecoded*"}),
              QStringList{"Systemcfg.xml.undecoded"});
    EXPECT_EQ(ReadFile(home.path("Systemcfg.xml.undecoded")), latin1);
    // Such a file put in place while the program runs is kept aside by the next save as well.
    WriteFile(home.cfg(), latin1);
    EXPECT_TRUE(again.SaveSystemConfig());
    EXPECT_EQ(ReadFile(home.path("Systemcfg.xml.undecoded.1")), latin1);
  }
}

// A program killed between a write and its rename left "Systemcfg.xml.vornzud-<16 hex>" for
// ever: the next start removes such files, and none of the user's that only look alike.
TEST(Startup, TheTemporaryFilesOfAKilledWriteAreRemoved) {
  SeededHome home;
  const struct {
    const char* name;
    bool removed;
  } cases[] = {
      {"Systemcfg.xml.vornzud-0123456789abcdef", true},
      {"LanTable-en.xml.vornzud-00000000deadbeef", true},
      {"Systemcfg.xml.vornzud-0123456789abcdefa", false},
      {"Systemcfg.xml.tmp-a1B2c3", false},
      {"x.tmp-backup", false},
      {"my notes.tmp-backup", false},
      {".y.z.part", false},
      {".thesis.draft1.part", false},
      {"notes.tmp", false},
  };
  for (const auto& c : cases)
    WriteFile(home.path(c.name), "left over");
  TestApp app;
  ASSERT_TRUE(app.InitInstance());
  for (const auto& c : cases)
    EXPECT_EQ(QFileInfo::exists(home.path(c.name)), !c.removed) << c.name;
}

// A program killed during an import, an export or a map picture's write left its working folder
// or temporary file; the next start removes them all, and nothing that only looks alike.
TEST(Startup, TheLeftoversOfAKilledImportOrExportAreRemoved) {
  SeededHome home;
  const struct {
    const char* path;
    bool removed;
  } cases[] = {
      {"SystempConfig.staging-a1B2c3/SystempConfig/SoftData.ini", true},
      {"SystempConfig.export-Zz9Yy8/SystempConfig/Map/plan.png", true},
      {"Map/plan.png.vornzud-0123456789abcdef", true},
      {"Map/plan.png.tmp-x1Y2z3", false},
      {"Map/plan.png", false},
      {"SystempConfig.staging/kept.txt", false},
      {"SystempConfig.refused-20260101/SoftData.ini", false},
      {"Record/clip.avi.vornzud-0123456789abcdef", false},
  };
  for (const auto& c : cases)
    WriteFile(home.path(c.path), "left over");
  TestApp app;
  ASSERT_TRUE(app.InitInstance()) << app.messages.join('\n').toStdString();
  for (const auto& c : cases) {
    const QString top = home.path(QString::fromLatin1(c.path).section(u'/', 0, 0));
    EXPECT_EQ(QFileInfo::exists(home.path(c.path)), !c.removed) << c.path;
    if (c.removed && QString::fromLatin1(c.path).startsWith("SystempConfig.")) {
      EXPECT_FALSE(QFileInfo::exists(top)) << c.path << ": the whole working folder goes";
    }
  }
}

// A broken table of the program folder is reported once; the shipped table gives the texts.
TEST(Startup, ABrokenTextTableIsReportedOnce) {
  SeededHome home;
  WriteFile(home.path("LanTable-en.xml"), "<Table><Item code='10294' desp='Abort'/>");
  WriteFile(home.path("OperationTable-en.xml"), "not xml");
  TestApp app;
  ASSERT_TRUE(app.InitInstance()) << app.messages.join('\n').toStdString();
  ASSERT_EQ(app.messages.size(), 1) << app.messages.join('\n').toStdString();
  EXPECT_TRUE(app.messages[0].contains(home.path("LanTable-en.xml")));
  EXPECT_TRUE(app.messages[0].contains(home.path("OperationTable-en.xml")));
  EXPECT_EQ(GetLanText(10294), "Cancel");
}

// On a read-only disk every write of the start fails alike (here the login's two updates and the
// main window's own): each cause is shown once.
TEST(Startup, AReadOnlyDiskShowsEachCauseOnce) {
  // The log server's thread reports too, and may outlive the application: the record is shared.
  struct Shown {
    std::mutex mutex;
    QStringList onUiThread;
  };
  struct LoginThatWrites : TestApp {
    std::shared_ptr<Shown> shown = std::make_shared<Shown>();
    int RunLogin() override {
      ExecuteSql("Update [userList] set DefaultUser = '0'");
      ExecuteSql("Update [userList] set RememberPwd = '1', DefaultUser = '1' where UserID = 1");
      return TestApp::RunLogin();
    }
    void InstallDbErrorSink() override {
      SetDbErrorSink([shown = shown](const QString& message) {
        std::lock_guard lock(shown->mutex);
        if (QThread::currentThread() == qApp->thread())
          shown->onUiThread << message;
      });
    }
  };
  SeededHome home;
  {
    TestApp first;
    ASSERT_TRUE(first.InitInstance());
    addUser("admin");
  }
  ScopedMount readOnly(ScopedMount::ReadOnly, home.dir());
  if (!readOnly.ok())
    GTEST_SKIP() << "no mount here";
  LoginThatWrites app;
  app.InitInstance();
  std::lock_guard lock(app.shown->mutex);
  const QStringList shown = app.shown->onUiThread;
  ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
  EXPECT_TRUE(shown[0].contains("readonly")) << shown[0].toStdString();
}

// A settings store that is no INI text is kept aside before anything reads or writes it, the
// operator hears where it went, and the store starts again from its defaults.
TEST(Startup, AGarbageSettingsFileIsKeptAside) {
  SeededHome home;
  const QByteArray garbage("\x01\x02[Profile\xff\xfe\x00\x9c garbage\n=[[", 24);
  WriteFile(home.path("settings.ini"), garbage);
  {
    TestApp app;
    ASSERT_TRUE(app.InitInstance()) << app.messages.join('\n').toStdString();
    const QStringList kept = QDir(home.dir()).entryList({"settings.ini.broken-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(ReadFile(home.path(kept[0])), garbage) << "kept as it was";
    ASSERT_EQ(app.messages.size(), 1) << app.messages.join('\n').toStdString();
    EXPECT_TRUE(app.messages[0].contains("\"settings.ini\"") &&
                app.messages[0].contains("\"" + kept[0] + "\""))
        << app.messages[0].toStdString();
    SettingsStore::setValue("Probe/Key", 1);
    EXPECT_EQ(SettingsStore::value("Probe/Key").toInt(), 1) << "the new store works";
    QDir(home.dir()).remove(kept[0]);
  }
  TestApp again; // a sound store is left alone
  again.InitInstance();
  EXPECT_TRUE(QDir(home.dir()).entryList({"settings.ini.broken-*"}, QDir::Files).isEmpty());
  EXPECT_EQ(SettingsStore::value("Probe/Key").toInt(), 1);
}
