// The program as a user starts it: the built executable on a program folder of the test's own.
#include "platform/SettingsStore.h"
#include "shell/LocalDatabase.h"
#include "shell/ShellFixture.h"
#include "support/WaitUntil.h"

#include <QProcess>

namespace {

// One run of the program, traced; stopped when the object goes.
class ProgramRun {
public:
  explicit ProgramRun(const TempHome& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VORNZUD_TRACE", "1");
    env.insert("VORNZUD_SETTINGS", SettingsStore::file());
    process_.setProcessEnvironment(env);
    process_.start(VZ_PROGRAM, {"--home", home.dir()});
  }
  ~ProgramRun() {
    process_.terminate();
    if (!process_.waitForFinished(5000))
      process_.kill();
    process_.waitForFinished();
  }
  // Waits until the program traced the text.
  bool Reached(const QString& text, int timeoutMs = 20000) {
    return WaitUntil(
               [&] {
                 trace_ += QString::fromUtf8(process_.readAllStandardError());
                 return trace_.contains(text) || process_.state() == QProcess::NotRunning;
               },
               timeoutMs) &&
           trace_.contains(text);
  }
  QString Trace() const { return trace_; }

private:
  QProcess process_;
  QString trace_;
};

} // namespace

TEST(ProgramStart, FirstStartRegistersSecondStartLogsIn) {
  TempHome home;
  {
    ProgramRun run(home);
    ASSERT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
    EXPECT_TRUE(run.Trace().contains("Start-up: registration step"));
    EXPECT_FALSE(run.Trace().contains("Start-up: login step"));
  }
  EXPECT_TRUE(QFileInfo::exists(home.path("Systemcfg.xml"))) << "seeded";
  EXPECT_TRUE(QFileInfo(home.path("Record/TavmoFile/REAL/Alarm")).isDir());
  const auto db =
      db::Connection::Open(home.path("SoftData.ini"), DatabasePassword(), db::OpenMode::Existing);
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->Execute("insert into UserList(UserName,UserPsw,UserRight,UserLevel) "
                          "values('admin','x','32767','1')"));
  ProgramRun again(home);
  ASSERT_TRUE(again.Reached("Start-up: complete")) << again.Trace().toStdString();
  EXPECT_TRUE(again.Trace().contains("Start-up: login step"));
  EXPECT_FALSE(again.Trace().contains("Start-up: registration step"));
}

// A start for a folder whose program runs ends, and the running program comes to the front.
TEST(ProgramStart, ASecondStartEndsAndRaisesTheRunningProgram) {
  TempHome home;
  ProgramRun running(home);
  ASSERT_TRUE(running.Reached("Start-up: complete")) << running.Trace().toStdString();
  {
    TestApp second;
    EXPECT_FALSE(second.InitInstance());
    EXPECT_EQ(second.messages.size(), 1);
  }
  EXPECT_TRUE(running.Reached("Start-up: a second start asks for this program"))
      << running.Trace().toStdString();
}
