// The system settings page in the running program, on an X server of its own: the system
// configuration tab shows it; choosing another language and saving restarts the program, which
// comes back in that language with its devices and users and logs in again. A picture of the page
// is left in the working folder (settings_page.png).
#include "AutoLoginHome.h"
#include "ProgramRun.h"
#include "XServer.h"

#include "foundation/LanTable.h"
#include "foundation/UiLanguage.h"
#include "foundation/XmlDocument.h"
#include "platform/Format.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>

namespace {

int Count(const std::shared_ptr<db::Connection>& db, const QString& sql) {
  db::Recordset rs = db->Query(sql);
  return rs.IsEOF() ? -1 : rs.Field("n").toInt();
}

// The process of the built program that runs on the folder, other than the one given; 0 when none.
qint64 OtherProgramOn(const QString& home, qint64 besides) {
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
    const qint64 pid = entry.toLongLong();
    if (pid <= 0 || pid == besides)
      continue;
    QFile file("/proc/" + entry + "/cmdline");
    if (!file.open(QIODevice::ReadOnly))
      continue;
    const QList<QByteArray> args = file.readAll().split('\0');
    if (!args.isEmpty() && args[0] == VZ_PROGRAM && args.contains(QFile::encodeName(home)))
      return pid;
  }
  return 0;
}

QString Cursel(const QString& path) {
  CXmlDocument doc;
  doc.LoadFile(path);
  return doc.FindElement("Config") && doc.EnterElement() && doc.FindElement("Language")
             ? doc.GetAttribute("cursel")
             : QString();
}

} // namespace

TEST(SettingsWholeProgram, ALanguageChangeRestartsTheProgramWithItsDevicesAndUsers) {
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
  TempHome home;
  XServer x(1280, 800);
  ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";
  const auto db = SeedAutoLoginAdministrator(home, "admin-pw");
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->Execute("insert into AreaMng(AreaName,ParentAreaID) values('Hall',0)"));
  ASSERT_TRUE(db->Execute("insert into DevMng(AreaID,ServerName,DevIP,DevPort,nType,Desired) "
                          "values(1,'Lobby','127.0.0.77','8200',64,0)"));
  // The trace goes to a file rather than a pipe: the program started again inherits it, and
  // goes on writing there after the first one ended.
  const QString tracePath = home.path("trace.txt");
  const auto trace = [&] {
    QFile file(tracePath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  };
  const auto reached = [&](const QString& text, int times = 1) {
    return WaitUntil([&] { return trace().count(text) >= times; }, 30000);
  };
  QProcess first;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", x.Display());
  env.insert("VORNZUD_TRACE", "1");
  first.setProcessEnvironment(env);
  first.setStandardErrorFile(tracePath);
  first.start(VZ_PROGRAM, {"--home", home.dir(), "--no-wizard"});
  ASSERT_TRUE(reached("Start-up: complete")) << trace().toStdString();
  ASSERT_TRUE(x.Click(513, 55)); // the "System Configuration" tab: the settings page
  WaitUntil([] { return false; }, 800);
  const QImage page = x.Screenshot();
  EXPECT_TRUE(page.save(QDir::current().absoluteFilePath("settings_page.png")));
  EXPECT_GT(Colours(page, QRect(0, 133, 1280, 667)), 8) << "the page is drawn";

  // The shipped configuration passes the page's checks untouched.
  // The language list of the third column, its last entry (Russian), then save and confirm.
  ASSERT_TRUE(x.Click(1150, 133 + 81));
  WaitUntil([] { return false; }, 300);
  x.Key("End");
  x.Key("Return");
  ASSERT_TRUE(x.Click(1205, 133 + 636));
  ASSERT_TRUE(x.Focus(GetLanText(10292))) << trace().toStdString();
  x.Key("Return");
  ASSERT_TRUE(first.waitForFinished(30000));
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_EQ(Cursel(home.path("Systemcfg.xml")), "4");
  QFile store(SettingsStore::file());
  ASSERT_TRUE(store.open(QIODevice::ReadOnly));
  EXPECT_TRUE(store.readAll().contains("LANG=1049"));

  // The program comes back, logs in with the same database, devices and users.
  EXPECT_TRUE(reached("Start-up: complete", 2)) << trace().toStdString();
  const qint64 again = OtherProgramOn(home.dir(), first.processId());
  EXPECT_GT(again, 0);
  EXPECT_TRUE(WaitUntil(
      [&] { return Count(db, "select count(*) as n from Log where LogSubType = 10001") >= 2; },
      20000));
  EXPECT_EQ(Count(db, "select count(*) as n from DevMng where ServerName = 'Lobby'"), 1);
  EXPECT_EQ(Count(db, "select count(*) as n from UserList where UserName = 'admin'"), 1);
  WaitUntil([] { return false; }, 1500);
  EXPECT_TRUE(x.Screenshot().save(QDir::current().absoluteFilePath("settings_restarted.png")));
  if (again > 0)
    ::kill(pid_t(again), SIGTERM);
  WaitUntil([&] { return OtherProgramOn(home.dir(), 0) == 0; }, 10000);
}
