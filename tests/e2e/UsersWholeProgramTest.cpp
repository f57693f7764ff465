// The users road as an operator meets it, on an X server of its own with the demonstration
// devices: the first administrator adds a user on the users page and narrows the user's devices
// to one; the user logs in, the device tree holds only that device and the users page offers
// no administration; the administrator logs in again and deletes the user, whose rows go and
// nobody else's. Pictures of the users page are left in the working folder (users_page_*.png).
#include "DemoSimulator.h"
#include "OperatorSteps.h"
#include "ProgramExit.h"
#include "ProgramRun.h"
#include "TraceReader.h"
#include "XServer.h"

#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "shell/LocalDatabase.h"
#include "widgets/FramedDialog.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

constexpr char kUserPassword[] = "Pw1";
// The management container below the preview tool bar, and the users page in it.
constexpr int kPageTop = 133;
constexpr int kPageHeight = kScreenHeight - kPageTop;

// Logs in as the user: the name box is before the password box.
void LogIn(ProgramRun& run, const XServer& x, const QString& name, const QString& password) {
  ASSERT_TRUE(run.Reached("CLoginDlg: shown (mode 0)")) << run.Trace().toStdString();
  ASSERT_TRUE(x.Focus("vornzud", true));
  x.Key("shift+Tab");
  x.Key("ctrl+a");
  x.Type(name);
  x.Key("Tab");
  x.Type(password);
  x.Key("Return");
  ASSERT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
}

// The bottom bar's system-configuration tab, then the users tab of the preview tool bar.
void OpenUsersPage(const XServer& x) {
  ASSERT_TRUE(x.Click(513, 55)); // the "System Configuration" tab
  WaitUntil([] { return false; }, 500);
  ASSERT_TRUE(x.Click(855, 91)); // its fourth page, "User management"
  WaitUntil([] { return false; }, 500);
}

void Close(ProgramRun& run, const XServer& x, const QString& password) {
  CloseByTitleBar(run, x, kScreenWidth, password);
}

// Whether the trace shows the device loaded with a node of the main tree.
bool Shown(const QString& trace, const QString& device) {
  const QRegularExpression line("InsertItem Dev =\\S+\\s+hCurItem = (0x[0-9A-Fa-f]+) .* name = " +
                                QRegularExpression::escape(device) + "\\n");
  QRegularExpressionMatchIterator it = line.globalMatch(trace);
  QString last;
  while (it.hasNext())
    last = it.next().captured(1);
  return !last.isEmpty() && last.toULongLong(nullptr, 16) != 0;
}

void SaveUsersPicture(const XServer& x, const char* name) {
  EXPECT_TRUE(x.Screenshot().save(
      QDir::current().absoluteFilePath(QString("users_page_%1.png").arg(name))));
}

} // namespace

TEST(UsersWholeProgram, AnAdministratorAddsAUserWhoSeesOnlyTheAssignedDeviceAndThenDeletesIt) {
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
  DemoSimulator sim;
  ASSERT_TRUE(sim.Serving()) << sim.Output().toStdString();
  TempHome home;
  const QString database = home.path("SoftData.ini");
  XServer x(kScreenWidth, kScreenHeight);
  const QString kAdminRows = "SELECT count(*) as Row FROM DeviceAssignInfo d join UserList u on "
                             "u.UserID = d.UserID where u.UserName = 'admin'";
  QStringList adminRows;
  ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";

  {
    SCOPED_TRACE("the administrator adds the user");
    ProgramRun run(home, x.Display(), sim.DemoArguments());
    ASSERT_NO_FATAL_FAILURE(RegisterAdministrator(run, x, kPassword));
    ASSERT_TRUE(run.Reached("CMainFrame: Parking online")) << run.Trace().toStdString();
    OpenUsersPage(x);
    SaveUsersPicture(x, "administrator");

    ASSERT_TRUE(x.Click(10 + 60, kPageTop + kPageHeight - 45 + 14)); // add
    ASSERT_TRUE(x.Focus(GetLanText(10021)));
    x.Type("bob");
    x.Key("Tab");
    x.Type(kUserPassword);
    x.Key("Tab");
    x.Type(kUserPassword);
    x.Key("Return");
    ASSERT_TRUE(WaitUntil(
        [&] {
          return !Rows(database, "SELECT UserName as Row FROM UserList").filter("bob").isEmpty();
        },
        20000));
    EXPECT_EQ(Rows(database, "SELECT count(*) as Row FROM DeviceAssignInfo d join UserList u on "
                             "u.UserID = d.UserID where u.UserName = 'bob'"),
              QStringList("4"))
        << "the root area and the three devices";

    // The devices page of the new user; its assign button, 20 from the right, 15 from the bottom.
    ASSERT_TRUE(x.Click(352 + 116 + 60, kPageTop + 5 + 14));
    WaitUntil([] { return false; }, 500);
    ASSERT_TRUE(x.Click(kScreenWidth - 25 - 20 - 60, kPageTop + kPageHeight - 20 - 15 - 14));
    ASSERT_TRUE(x.Focus(GetLanText(11143)));
    // The dialog shows bob's assignment, the root and every device ticked (their channels have no
    // rows of their own): Entrance stays, the other two go.
    x.Key("Down"); // "Entrance"
    x.Key("Down"); // "Channel Entrance 1"
    x.Key("Down"); // "Warehouse"
    x.Key("space");
    x.Key("Down"); // "Channel Warehouse 1"
    x.Key("Down"); // "Parking"
    x.Key("space");
    SaveUsersPicture(x, "choose_devices");
    x.Key("Return");
    ASSERT_TRUE(WaitUntil(
        [&] {
          return Rows(database, "SELECT d.DevType as Row FROM DeviceAssignInfo d join UserList u "
                                "on u.UserID = d.UserID where u.UserName = 'bob' order by d.ID")
                     .join(',') == "32,64";
        },
        20000))
        << Rows(database, "SELECT d.DevType as Row FROM DeviceAssignInfo d join UserList u "
                          "on u.UserID = d.UserID where u.UserName = 'bob'")
               .join(',')
               .toStdString();
    SaveUsersPicture(x, "assigned");
    Close(run, x, kPassword);
  }
  {
    SCOPED_TRACE("the user logs in");
    ProgramRun run(home, x.Display(), sim.DemoArguments());
    LogIn(run, x, "bob", kUserPassword);
    ASSERT_TRUE(run.Reached("CMainFrame: Entrance online")) << run.Trace().toStdString();
    EXPECT_TRUE(Shown(run.Trace(), "Entrance")) << run.Trace().toStdString();
    EXPECT_FALSE(Shown(run.Trace(), "Warehouse"));
    EXPECT_FALSE(Shown(run.Trace(), "Parking"));
    EXPECT_TRUE(run.Trace().contains("TUserManagerDlg: administrator 0"));
    OpenUsersPage(x);
    SaveUsersPicture(x, "ordinary");
    Close(run, x, kUserPassword);
  }
  {
    SCOPED_TRACE("the administrator deletes the user");
    ProgramRun run(home, x.Display(), sim.DemoArguments());
    LogIn(run, x, "admin", kPassword);
    adminRows = Rows(database, kAdminRows);
    TraceReader trace(run);
    trace.Skip();
    OpenUsersPage(x);
    // The first row, the administrator's, where the program shows it; then the key to bob's.
    const QPoint first = trace.Place("TUserManagerDlg: row 0 (admin)");
    ASSERT_GE(first.y(), 0) << run.Trace().toStdString();
    ASSERT_TRUE(x.Click(first.x(), first.y()));
    x.Key("Down");
    ASSERT_TRUE(run.Reached("TUserManagerDlg: row 1, user")) << run.Trace().toStdString();
    ASSERT_TRUE(x.Click(180 + 60, kPageTop + kPageHeight - 45 + 14)); // delete
    ASSERT_TRUE(x.Focus(GetLanText(10292)));
    x.Key("Return");
    ASSERT_TRUE(WaitUntil(
        [&] {
          return Rows(database, "SELECT UserName as Row FROM UserList").filter("bob").isEmpty();
        },
        20000))
        << run.Trace().toStdString();
    Close(run, x, kPassword);
  }
  EXPECT_EQ(Rows(database, "SELECT UserName as Row FROM UserList"), QStringList("admin"));
  EXPECT_EQ(Rows(database, "SELECT count(*) as Row FROM DeviceAssignInfo where UserID not in "
                           "(select UserID from UserList)"),
            QStringList("0"));
  EXPECT_EQ(Rows(database, kAdminRows), adminRows) << "the administrator's rows stay";
}

// The first box of the program, a refusal at the registration (the password "Adm1n-pass" is not
// letters and digits), shows its caption and its text while it is up, on a screen of the size
// operators use.
TEST(UsersWholeProgram, TheFirstRefusalAtRegistrationShowsItsText) {
  ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml"));
  TempHome home;
  XServer x(1920, 1080);
  ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";
  ProgramRun run(home, x.Display());
  ASSERT_TRUE(run.Reached("CUserRegister: shown")) << run.Trace().toStdString();
  ASSERT_TRUE(x.Focus(GetLanText(10515)));
  x.Type("admin");
  x.Key("Tab");
  x.Type("Adm1n-pass");
  x.Key("Tab");
  x.Type("Adm1n-pass");
  x.Key("Return");
  const QString caption = GetLanText(10122);
  QRect box;
  ASSERT_TRUE(WaitUntil([&] { return !(box = x.WindowRect(caption)).isEmpty(); }, kLongWaitMs))
      << x.VisibleWindowNames().join(", ").toStdString();
  // The caption strip, then the message and the button below it.
  const QRect text = box.adjusted(1, CFramedDialog::kCaptionHeight + 1, -1, -1);
  QImage screen;
  EXPECT_TRUE(WaitUntil(
      [&] {
        screen = x.Screenshot();
        return !screen.isNull() && Colours(screen, box) > 10 && Colours(screen, text) > 5;
      },
      kLongWaitMs))
      << "box " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height()
      << (screen.isNull() ? ", no picture" : "");
  if (!screen.isNull()) {
    EXPECT_TRUE(
        screen.copy(box).save(QDir::current().absoluteFilePath("registration_refusal.png")));
  }
  EXPECT_EQ(x.WindowRect(caption), box) << "the box is still up";
  x.Key("Return");
  EXPECT_TRUE(WaitUntil([&] { return x.WindowRect(caption).isEmpty(); }, kLongWaitMs));
}
