// Start-up with the real dialogs, driven by keys and the mouse.
#include "shell/ExitSoftDlg.h"
#include "shell/LocalDatabase.h"
#include "shell/LoginDlg.h"
#include "shell/MainFrame.h"
#include "shell/ShellFixture.h"
#include "support/TestPaths.h"
#include "users/UserRegister.h"
#include "users/UserTestSupport.h"
#include "widgets/WidgetTestSupport.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

// GoogleTest builds a new fixture for each test, so home is constructed before SetUp and destroyed
// after TearDown. The TestApp objects inside one test share it, which is how a later start finds
// what an earlier one stored.
class UserStep : public testing::Test {
protected:
  void SetUp() override { Skin::SetFolder(VZ_SKIN_DIR); }
  void TearDown() override { Skin::SetFolder(QString()); }

  SeededHome home;
};

// Fills the registration as a user does and presses its OK button.
std::function<void(CUserRegister*)> RegisterAs(const QString& name, const QString& password) {
  // Captures copies: the callback runs after RegisterAs has returned, when references to temporary
  // arguments would dangle.
  return [=](CUserRegister* d) {
    TypeInto(d->GetDlgItem(1151), name);
    TypeInto(d->GetDlgItem(1152), password);
    TypeInto(d->GetDlgItem(1153), password);
    QTest::mouseClick(d->GetDlgItem(IDOK), Qt::LeftButton);
  };
}

} // namespace

// Both starts use the same home. The inner block destroys the first app before the second is
// constructed, so the second can only know the user from what was stored.
TEST_F(UserStep, AFreshFolderRegistersTheAdministratorAndTheNextStartLogsIn) {
  {
    TestApp app;
    app.realDialogs = true;
    // Set up before InitInstance, because the dialog appears and is answered inside that call.
    WhenShown<CUserRegister> registration(RegisterAs("admin", "Secret1"));
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(registration.ran);
    EXPECT_EQ(app.logins, 0);
    EXPECT_EQ(app.m_strUserName, "admin");
    EXPECT_EQ(app.m_UserRights, 0x7FFF);
    EXPECT_EQ(app.UserLevel, 1);
    EXPECT_EQ(app.UserID, GetLastRowFieldInt("UserList", "UserID"));
    // Without this, the equality above would also hold if both sides were 0.
    EXPECT_GT(app.UserID, 0);
  }
  TestApp app;
  app.realDialogs = true;
  BoxAnswerer answerer;
  WhenShown<CLoginDlg> login([](CLoginDlg* d) {
    EXPECT_EQ(static_cast<QComboBox*>(d->GetDlgItem(1154))->currentText(), "admin");
    // Differs from the registered "Secret1" in the case of one letter only, so a comparison that
    // ignored case would let it through. The refusal leaves the dialog open for the second try in
    // the same callback.
    TypeInto(d->GetDlgItem(1152), "secret1");
    QTest::keyClick(d->GetDlgItem(1152), Qt::Key_Return);
    TypeInto(d->GetDlgItem(1152), "Secret1");
    QTest::mouseClick(d->GetDlgItem(IDOK), Qt::LeftButton);
  });
  ASSERT_TRUE(app.InitInstance());
  EXPECT_TRUE(login.ran);
  // Exactly one box: the wrong password brings it up, and the right one adds none.
  EXPECT_EQ(answerer.boxes, QStringList(BoxText(10012)));
  EXPECT_EQ(app.registrations, 0);
  EXPECT_EQ(app.m_strUserName, "admin");
  EXPECT_EQ(app.m_UserRights, 0x7FFF);
  EXPECT_EQ(app.UserLevel, 1);
}

TEST_F(UserStep, CancellingTheRegistrationOrTheLoginEndsTheStart) {
  {
    TestApp app;
    app.realDialogs = true;
    WhenShown<CUserRegister> registration(
        [](CUserRegister* d) { QTest::mouseClick(d->GetDlgItem(IDCANCEL), Qt::LeftButton); });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_FALSE(app.m_pMainWnd);
    EXPECT_EQ(GetTableRowCount("UserList"), 0);
  }
  const auto db =
      db::Connection::Open(home.path("SoftData.ini"), DatabasePassword(), db::OpenMode::Existing);
  ASSERT_TRUE(db);
  // A user has to be stored for this start to reach the login instead of the registration. The
  // right 32767 is 0x7FFF, the value a registered administrator gets in the test above.
  ASSERT_TRUE(db->Execute("insert into UserList(UserName,UserPsw,UserRight,UserLevel) "
                          "values('admin',?,'32767','1')",
                          {HashPassword("pw", kTestHashIterations)}));
  TestApp app;
  app.realDialogs = true;
  WhenShown<CLoginDlg> login(
      [](CLoginDlg* d) { QTest::keyClick(d->GetDlgItem(1152), Qt::Key_Escape); });
  EXPECT_FALSE(app.InitInstance());
  EXPECT_TRUE(login.ran);
  EXPECT_FALSE(app.m_pMainWnd);
  EXPECT_TRUE(app.m_strUserName.isEmpty());
}

// The remembered password and the automatic login carry over to the next start.
TEST_F(UserStep, AutomaticLoginOfTheRememberedDefaultUser) {
  {
    TestApp app;
    app.realDialogs = true;
    // The empty password lets the next start log in by pressing OK with nothing typed.
    WhenShown<CUserRegister> registration(RegisterAs("admin", ""));
    ASSERT_TRUE(app.InitInstance());
  }
  {
    TestApp app;
    app.realDialogs = true;
    WhenShown<CLoginDlg> login([](CLoginDlg* d) {
      ClickCheckBox(d->GetDlgItem(1107)); // also remembers
      QTest::mouseClick(d->GetDlgItem(IDOK), Qt::LeftButton);
    });
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(login.ran);
  }
  TestApp app;
  app.realDialogs = true;
  // The callback is itself the failure: it runs only if the dialog is shown, so no check of
  // shown.ran is needed.
  WhenShown<CLoginDlg> shown([](CLoginDlg*) { ADD_FAILURE() << "the login waited for a user"; });
  ASSERT_TRUE(app.InitInstance());
  EXPECT_EQ(app.m_SysConfig.AutoLogin, 1);
  EXPECT_EQ(app.m_strUserName, "admin");
  // The login step still counts as one login, although no dialog was shown.
  EXPECT_EQ(app.logins, 1);
}

// Closing the main window asks for the logged-in user's password; a cancel or a wrong password
// keeps the program running.
TEST_F(UserStep, ClosingTheMainWindowAsksForThePassword) {
  TestApp app;
  app.realDialogs = true;
  WhenShown<CUserRegister> registration(RegisterAs("boss", "pw1"));
  ASSERT_TRUE(app.InitInstance());
  QWidget* frame = app.m_pMainWnd;
  ASSERT_TRUE(frame && frame->isVisible());
  {
    // The inner block ends this watcher before another is set up for the same dialog type, so the
    // two never compete for one dialog.
    WhenShown<TExitSoftDlg> exit([](TExitSoftDlg* d) {
      EXPECT_EQ(d->GetDlgItem(1151)->property("text").toString(), "boss");
      EXPECT_EQ(d->windowTitle(), GetLanText(11184));
      TypeInto(d->GetDlgItem(1152), "pw2");
      BoxAnswerer boxes;
      QTest::mouseClick(d->GetDlgItem(IDOK), Qt::LeftButton);
      EXPECT_EQ(d->GetDlgItem(1575)->property("text").toString(), GetLanText(10012));
      EXPECT_TRUE(boxes.boxes.isEmpty()) << "the refusal is the dialog's own text";
      // The refused password leaves the dialog open, so the callback has to cancel it for close()
      // below to return.
      QTest::mouseClick(d->GetDlgItem(IDCANCEL), Qt::LeftButton);
    });
    // QWidget::close returns false when the window refuses its close event.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(exit.ran);
    EXPECT_TRUE(frame->isVisible());
  }
  WhenShown<TExitSoftDlg> exit([](TExitSoftDlg* d) {
    TypeInto(d->GetDlgItem(1152), "pw1");
    QTest::keyClick(d->GetDlgItem(1152), Qt::Key_Return);
  });
  // Starts at -1 so that the 0 expected below can only come from the handler.
  int ended = -1;
  // Replaced before the close, which would otherwise end the test process. The handler refers to
  // the local variable ended, so the previous one has to be back before this function returns.
  ProcessEnd previous = SetProcessEnd([&](int code) { ended = code; });
  frame->close();
  EXPECT_EQ(ended, 0); // a confirmed close ends the process
  SetProcessEnd(previous);
}
