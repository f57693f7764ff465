// The program as a user starts it: the built executable on a program folder of the test's own.
#include "AutoLoginHome.h"
#include "ProgramRun.h"
#include "XServer.h"

#include "foundation/XmlDom.h"
#include "platform/ProgramRestart.h"
#include "platform/SettingsStore.h"
#include "shell/LocalDatabase.h"
#include "shell/ShellFixture.h"
#include "users/PasswordHash.h"
#include "users/RememberedPassword.h"
#include "users/UserRights.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>

// A fresh folder gets its database and asks for the first administrator; once a user exists,
// the program asks for a login.
TEST(ProgramStart, FirstStartAsksForTheAdministratorLaterStartsForALogin) {
  TempHome home;
  {
    ProgramRun run(home);
    ASSERT_TRUE(run.Reached("CUserRegister: shown")) << run.Trace().toStdString();
    EXPECT_TRUE(run.Trace().contains("Start-up: registration step"));
    EXPECT_FALSE(run.Trace().contains("Start-up: complete"));
  }
  EXPECT_TRUE(QFileInfo::exists(home.path("Systemcfg.xml"))) << "seeded";
  const auto db =
      db::Connection::Open(home.path("SoftData.ini"), DatabasePassword(), db::OpenMode::Existing);
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->Execute("insert into UserList(UserName,UserPsw,UserRight,UserLevel) "
                          "values('admin',?,'32767','1')",
                          {HashPassword("pw")}));
  ProgramRun again(home);
  ASSERT_TRUE(again.Reached("CLoginDlg: shown (mode 0)")) << again.Trace().toStdString();
  EXPECT_FALSE(again.Trace().contains("Start-up: registration step"));
  EXPECT_FALSE(again.Trace().contains("Start-up: complete"));
}

// The default user's remembered password and the automatic login start the program unattended.
TEST(ProgramStart, AutomaticLoginCompletesTheStart) {
  TempHome home;
  ASSERT_TRUE(SeedAutoLoginAdministrator(home, "pw"));
  ProgramRun again(home);
  ASSERT_TRUE(again.Reached("Start-up: complete")) << again.Trace().toStdString();
  EXPECT_TRUE(again.Trace().contains("CLoginDlg: admin logged in"));
  EXPECT_TRUE(QFileInfo(home.path("Record/TavmoFile/REAL/Alarm")).isDir());
}

// Asked to end from outside (a session's end, a service stop), the program ends by its own exit,
// which closes every recording with its row, not at once.
TEST(ProgramStart, ATerminateEndsTheProgramByItsOwnExit) {
  TempHome home;
  ASSERT_TRUE(SeedAutoLoginAdministrator(home, "pw"));
  ProgramRun run(home);
  ASSERT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
  ASSERT_EQ(::kill(pid_t(run.Pid()), SIGTERM), 0);
  EXPECT_EQ(run.Ended(), 0) << run.Trace().toStdString();
}

// Asked to end while a start-up dialog waits for its answer (here the first administrator's
// registration), the program ends as the dialog's cancel ends it, not by the signal.
TEST(ProgramStart, ATerminateAtTheRegistrationEndsTheStartAsItsCancel) {
  TempHome home;
  ProgramRun run(home);
  ASSERT_TRUE(run.Reached("CUserRegister: shown")) << run.Trace().toStdString();
  ASSERT_EQ(::kill(pid_t(run.Pid()), SIGTERM), 0);
  EXPECT_GE(run.Ended(), 0) << "ended by the signal\n" << run.Trace().toStdString();
  EXPECT_FALSE(run.Trace().contains("Start-up: complete")) << run.Trace().toStdString();
  EXPECT_FALSE(QFileInfo::exists(home.path("Record"))) << "the start went on past the dialog";
}

// Two programs with two homes run at once, each keeping its settings in its own folder: neither
// sees the other's recording folders nor writes to the user's shared configuration.
TEST(ProgramStart, TwoHomesAtOnceNeverShareASetting) {
  QTemporaryDir config;
  const QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  TempHome a;
  ASSERT_TRUE(SeedAutoLoginAdministrator(a, "pw"));
  ASSERT_TRUE(QDir().mkpath(a.path("RecA")));
  ASSERT_TRUE(SetSystemCfgText("Disk", a.path("RecA/")));
  TempHome b;
  ASSERT_TRUE(SeedAutoLoginAdministrator(b, "pw"));
  ASSERT_TRUE(QDir().mkpath(b.path("RecB")));
  ASSERT_TRUE(SetSystemCfgText("Disk", b.path("RecB/")));
  {
    ProgramRun first(a);
    ProgramRun second(b);
    EXPECT_TRUE(first.Reached("Start-up: complete")) << first.Trace().toStdString();
    EXPECT_TRUE(second.Reached("Start-up: complete")) << second.Trace().toStdString();
  }
  const auto folders = [](const TempHome& home) {
    return QSettings(home.path("settings.ini"), QSettings::IniFormat)
        .value("Recording/Folders")
        .toStringList();
  };
  EXPECT_EQ(folders(a), QStringList{a.path("RecA/")});
  EXPECT_EQ(folders(b), QStringList{b.path("RecB/")});
  EXPECT_TRUE(QDir(config.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
  if (previousConfig.isEmpty())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", previousConfig);
}

// The shipped configuration offers the setup wizard over the main window at start-up; once the
// setting is off, the program starts without it.
TEST(ProgramStart, TheSetupWizardShowsAtStartUpWhileTheSettingAsksForIt) {
  TempHome home;
  ASSERT_TRUE(SeedAutoLoginAdministrator(home, "pw"));
  {
    XServer x(1280, 800);
    ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";
    ProgramRun run(home, x.Display(), {}, true);
    ASSERT_TRUE(run.Reached("CSetupWizardDlg: shown")) << run.Trace().toStdString();
    EXPECT_TRUE(run.Trace().contains("Start-up: complete"));
    QImage picture;
    WaitUntil([] { return false; }, 1500); // painted
    ASSERT_TRUE(WaitUntil([&] { return !(picture = x.Screenshot()).isNull(); }, 10000));
    const QString path = QDir::current().absoluteFilePath("wizard_at_startup.png");
    EXPECT_TRUE(picture.save(path));
    std::printf("picture: %s\n", qPrintable(path));
  }
  ASSERT_TRUE(SetSystemCfgText("StartupDisplayWizard", "0"));
  ProgramRun again(home, {}, {}, true);
  ASSERT_TRUE(again.Reached("Start-up: complete")) << again.Trace().toStdString();
  WaitUntil([] { return false; }, 1000);
  EXPECT_FALSE(again.Trace().contains("CSetupWizardDlg: shown"));
}

// A start for a folder whose program runs ends, and the running program comes to the front.
TEST(ProgramStart, ASecondStartEndsAndRaisesTheRunningProgram) {
  TempHome home;
  ProgramRun running(home);
  ASSERT_TRUE(running.Reached("CUserRegister: shown")) << running.Trace().toStdString();
  {
    TestApp second;
    EXPECT_FALSE(second.InitInstance());
    EXPECT_EQ(second.messages.size(), 1);
  }
  EXPECT_TRUE(running.Reached("Start-up: a second start asks for this program"))
      << running.Trace().toStdString();
}

// A restart (password or language change) starts the new program while the old one still holds
// the folder: the new one waits for the old one to end, then starts in its place.
TEST(ProgramStart, ARestartedProgramStartsOnceTheOldOneEnded) {
  TempHome home;
  auto old = std::make_unique<ProgramRun>(home);
  ASSERT_TRUE(old->Reached("CUserRegister: shown")) << old->Trace().toStdString();
  ProgramRun restarted(home, {}, RestartArguments({}, old->Pid()));
  ASSERT_TRUE(restarted.Reached("waiting for program")) << restarted.Trace().toStdString();
  old.reset();
  EXPECT_TRUE(restarted.Reached("CUserRegister: shown")) << restarted.Trace().toStdString();
}

// "--help", a mistyped option, a stray word and an empty folder answer at once, with no display and
// without touching the program folder.
TEST(ProgramStart, HelpPrintsTheOptionsAndAnUnknownOptionIsRefused) {
  const struct {
    QStringList arguments;
    int exitCode;
    bool helpOnStdout;
    bool named = true; // the test's own folder comes first
  } cases[] = {
      {{"--help"}, 0, true}, {{"--bogus"}, 2, false},           {{"-h"}, 2, false},
      {{"stray"}, 2, false}, {{"--home", ""}, 2, false, false}, {{"--home="}, 2, false, false}};
  for (const auto& c : cases) {
    QTemporaryDir dir;
    const QString home = dir.path() + "/home";
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(environment);
    process.start(VZ_PROGRAM,
                  (c.named ? QStringList{"--home", home} : QStringList{}) + c.arguments);
    ASSERT_TRUE(process.waitForFinished(120000)) << c.arguments.join(' ').toStdString();
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), c.exitCode);
    EXPECT_TRUE((c.helpOnStdout ? out : err).contains("--home DIR")) << (out + err).toStdString();
    if (!c.helpOnStdout) {
      EXPECT_TRUE(err.contains(c.arguments.constFirst().section(u'=', 0, 0))) << err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(home));
  }
}

// The wizard only adds devices: a user who may not manage them gets the main window without it.
TEST(ProgramStart, TheSetupWizardIsNotOfferedToAUserWhoMayNotManageDevices) {
  TempHome home;
  const auto db = SeedAutoLoginAdministrator(home, "pw");
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->Execute("update UserList set UserRight=?", {QString::number(kNewUserRights)}));
  ProgramRun run(home, {}, {}, true);
  ASSERT_TRUE(run.Reached("Start-up: no setup wizard")) << run.Trace().toStdString();
  EXPECT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
  EXPECT_FALSE(run.Trace().contains("Start-up: setup wizard"));
}
