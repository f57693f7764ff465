/*
 * Drives the password dialog that guards the exit and the lock with real key presses and clicks,
 * against a user table that the tests fill. A test sets the logged-in name on the application
 * object, builds the dialog, sets its mode before the run where it needs one, and hands RunModal a
 * function that acts while the dialog is up. RunModal then yields IDOK, IDCANCEL or kStillOpen,
 * the last meaning that nothing done had closed it. Refusals are read from the dialog's own error
 * text, while BoxAnswerer shows that no message box came up instead.
 */
#include "shell/ExitSoftDlg.h"
#include "shell/QelDvrClientApp.h"
#include "users/UserTestSupport.h"
#include "widgets/PngButton.h"
#include "widgets/WidgetTestSupport.h"

#include <QLineEdit>

namespace {

class ExitLockTest : public UserDbTest {
protected:
  // The base comes first, then the administrator is stored and logged in. A test that needs
  // another user changes app.m_strUserName before it builds its dialog.
  void SetUp() override {
    UserDbTest::SetUp();
    adminId = AddUser({"admin", "right1", false, 0x7FFF, 1});
    app.m_strUserName = "admin";
  }
  // The cast is unchecked, so the id must be that of a line edit: 1151 is the user name here, 1152
  // the password.
  static QLineEdit* edit(TExitSoftDlg& d, int id) {
    return static_cast<QLineEdit*>(d.GetDlgItem(id));
  }
  // The error text (1575), where every refusal shows.
  static QString error(TExitSoftDlg& d) { return d.GetDlgItem(1575)->property("text").toString(); }
  // Types the password and confirms with the button or Enter.
  static void Confirm(TExitSoftDlg& d, const QString& password, bool enter = false) {
    TypeInto(edit(d, 1152), password);
    // Return goes to the password field and not to the button, so this way works only if the
    // dialog takes the key as its confirmation.
    if (enter)
      QTest::keyClick(edit(d, 1152), Qt::Key_Return);
    else
      QTest::mouseClick(d.GetDlgItem(IDOK), Qt::LeftButton);
  }

  CQelDvrClientApp app;
  int adminId = 0;
};

} // namespace

TEST_F(ExitLockTest, ExitAsksForTheLoggedInUsersPassword) {
  // The body uses the mode as a number, zero for the exit and 1 for the lock: it picks the title,
  // whether the name may be edited, and whether the second try confirms with Enter.
  for (const int mode : {TExitSoftDlg::kModeExit, TExitSoftDlg::kModeLock}) {
    SCOPED_TRACE(mode);
    TExitSoftDlg dialog;
    dialog.m_nMode = mode;
    dialog.m_strTitle = GetLanText(mode ? 10248 : 11184);
    EXPECT_EQ(RunModal(dialog,
                       [&] {
                         EXPECT_EQ(edit(dialog, 1151)->text(), "admin");
                         EXPECT_EQ(edit(dialog, 1151)->isEnabled(), mode == 1)
                             << "an administrator may unlock with the own name";
                         EXPECT_EQ(dialog.GetDlgItem(1001)->property("text").toString(),
                                   dialog.m_strTitle);
                         EXPECT_EQ(edit(dialog, 1152)->echoMode(), QLineEdit::Password);
                         EXPECT_EQ(edit(dialog, 1152)->maxLength(), 15);
                         EXPECT_EQ(error(dialog), "");
                         BoxAnswerer boxes;
                         Confirm(dialog, "right2");
                         EXPECT_EQ(error(dialog), GetLanText(10012));
                         EXPECT_TRUE(boxes.boxes.isEmpty()) << "the refusal is no box";
                         // After a refusal the field is empty and has the focus again, so the next
                         // password can be typed at once, as the second Confirm does.
                         EXPECT_TRUE(edit(dialog, 1152)->text().isEmpty());
                         EXPECT_EQ(dialog.focusWidget(), edit(dialog, 1152));
                         Confirm(dialog, "right1", mode == 1);
                       }),
              IDOK);
  }
  EXPECT_EQ(app.m_strUserName, "admin") << "nothing of the current user changes";
}

TEST_F(ExitLockTest, ExitCanBeCancelledTheLockCannot) {
  {
    TExitSoftDlg dialog;
    EXPECT_EQ(
        RunModal(dialog, [&] { QTest::mouseClick(dialog.GetDlgItem(IDCANCEL), Qt::LeftButton); }),
        IDCANCEL);
  }
  {
    TExitSoftDlg dialog;
    EXPECT_EQ(RunModal(dialog, [&] { QTest::keyClick(edit(dialog, 1152), Qt::Key_Escape); }),
              IDCANCEL);
  }
  TExitSoftDlg dialog;
  dialog.m_nMode = TExitSoftDlg::kModeLock;
  EXPECT_EQ(RunModal(dialog,
                     [&] {
                       // A disabled button takes no click, but Escape and close() do not pass
                       // through it, so the lock has to refuse them on their own.
                       EXPECT_FALSE(dialog.GetDlgItem(IDCANCEL)->isEnabled());
                       QTest::mouseClick(dialog.GetDlgItem(IDCANCEL), Qt::LeftButton);
                       QTest::keyClick(edit(dialog, 1152), Qt::Key_Escape);
                       dialog.close();
                       EXPECT_TRUE(dialog.isVisible()) << "locked";
                       EXPECT_TRUE(dialog.isModal());
                     }),
            kStillOpen);
}

// Only the first row of the exact name counts, and the name must be the stored one exactly.
TEST_F(ExitLockTest, TheNameMatchesExactlyAndOnlyItsFirstRowCounts) {
  // SetUp stored "admin" with "right1" already, so this second row of the name must be passed
  // over, even with its own password.
  AddUser({"admin", "second"});
  AddUser({"Boss", "boss1"});
  // "boss" fails on its case alone, as "Boss" opens with the same password. "nobody" with an empty
  // password shows that a missing user is not taken for one without a password.
  const struct {
    const char* user;
    const char* password;
    int result;
  } cases[] = {
      {"admin", "second", kStillOpen}, {"admin", "right1", IDOK},  {"boss", "boss1", kStillOpen},
      {"Boss", "boss1", IDOK},         {"nobody", "", kStillOpen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password);
    app.m_strUserName = c.user;
    TExitSoftDlg dialog;
    EXPECT_EQ(RunModal(dialog, [&] { Confirm(dialog, c.password); }), c.result);
  }
}

// The lock opens for the locked user and for an administrator, never for another ordinary user,
// whose name is answered with that rule and whose password is never tried; the exit only for the
// logged-in user.
TEST_F(ExitLockTest, TheLockOpensForTheLockedUserOrAnAdministratorOnly) {
  // The last value, 2, makes bob and carl ordinary users, beside the 1 of the administrator.
  AddUser({"bob", "bob1", false, 0x740, 2});
  AddUser({"carl", "carl1", false, 0x740, 2});
  app.m_strUserName = "bob";
  const QString otherUser = GetLanText(kLockOtherUserText);
  // Both carl rows of the lock expect one answer. Were the password tried first, "wrong" would
  // show text 10012, as the failing rows of admin and bob do.
  const struct {
    int mode;
    const char* user;
    const char* password;
    int result;
    QString error;
  } cases[] = {
      {TExitSoftDlg::kModeLock, "carl", "carl1", kStillOpen, otherUser},
      {TExitSoftDlg::kModeLock, "carl", "wrong", kStillOpen, otherUser},
      {TExitSoftDlg::kModeLock, "admin", "right1", IDOK, {}},
      {TExitSoftDlg::kModeLock, "bob", "bob1", IDOK, {}},
      {TExitSoftDlg::kModeLock, " bob ", "bob1", IDOK, {}}, // the blanks around are dropped
      {TExitSoftDlg::kModeLock, "admin", "bob1", kStillOpen, GetLanText(10012)},
      {TExitSoftDlg::kModeLock, "bob", "carl1", kStillOpen, GetLanText(10012)},
      {TExitSoftDlg::kModeLock, "nobody", "bob1", kStillOpen, GetLanText(10012)},
      {TExitSoftDlg::kModeExit, "bob", "bob1", IDOK, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password);
    TExitSoftDlg dialog;
    dialog.m_nMode = c.mode;
    BoxAnswerer boxes;
    EXPECT_EQ(RunModal(dialog,
                       [&] {
                         TypeInto(edit(dialog, 1151), c.user);
                         Confirm(dialog, c.password);
                       }),
              c.result);
    // The {} of the accepted rows is a null QString, which equals an empty one, so they demand
    // that no error shows.
    EXPECT_EQ(error(dialog), c.error);
    EXPECT_TRUE(boxes.boxes.isEmpty());
  }
  // With an empty text the carl rows would also pass on a dialog that tells no reason.
  EXPECT_FALSE(otherUser.isEmpty());
  EXPECT_EQ(app.m_strUserName, "bob") << "an unlock changes no user";
}

TEST_F(ExitLockTest, WithoutAUserOrADatabaseNothingCloses) {
  app.m_strUserName.clear();
  {
    TExitSoftDlg dialog;
    EXPECT_EQ(RunModal(dialog,
                       [&] {
                         BoxAnswerer boxes;
                         Confirm(dialog, "right1");
                         EXPECT_EQ(error(dialog), GetLanText(10009));
                         EXPECT_TRUE(boxes.boxes.isEmpty());
                       }),
              kStillOpen);
  }
  app.m_strUserName = "admin";
  // Must succeed before the dialog runs: with the table in place, "right1" would be accepted. The
  // case without a user comes earlier because it still has its table.
  ASSERT_TRUE(connection->Execute("drop table UserList"));
  TExitSoftDlg dialog;
  EXPECT_EQ(RunModal(dialog,
                     [&] {
                       BoxAnswerer boxes;
                       Confirm(dialog, "right1");
                       // Only the table's name is asked for, since the rest of the wording comes
                       // from the database.
                       EXPECT_TRUE(error(dialog).contains("UserList"))
                           << error(dialog).toStdString();
                       EXPECT_TRUE(boxes.boxes.isEmpty());
                       EXPECT_TRUE(edit(dialog, 1152)->text().isEmpty());
                       SaveShot(dialog.grab().toImage(), "lock_dialog_database_error");
                     }),
            kStillOpen);
  EXPECT_TRUE(dbErrors.isEmpty()) << "the failure is the dialog's own text, no box";
}

TEST_F(ExitLockTest, AClearPasswordOfAnOlderInstallationIsHashedOnUse) {
  // The true stores the password in clear. One accepted entry must then replace it by its hash,
  // which is read back from the row by this id.
  const int id = AddUser({"old", "pw1", true});
  app.m_strUserName = "old";
  TExitSoftDlg dialog;
  EXPECT_EQ(RunModal(dialog, [&] { Confirm(dialog, "pw1"); }), IDOK);
  EXPECT_TRUE(IsPasswordHash(Row(id).UserPsw));
}

TEST_F(ExitLockTest, LooksAsTheSkinSays) {
  TExitSoftDlg dialog;
  dialog.m_nMode = TExitSoftDlg::kModeLock;
  dialog.m_strTitle = GetLanText(10248);
  // The result is not looked at: nothing is confirmed, the run only has the dialog laid out and
  // shown while its sizes and captions are read.
  RunModal(dialog, [&] {
    EXPECT_EQ(dialog.size(), QSize(490, 321));
    EXPECT_EQ(dialog.GetDlgItem(1152)->geometry(), QRect(180, 104, 286, 28));
    EXPECT_EQ(static_cast<CPngButton*>(dialog.GetDlgItem(IDOK))->Caption(), GetLanText(10293));
    EXPECT_EQ(static_cast<CPngButton*>(dialog.GetDlgItem(IDCANCEL))->Caption(), GetLanText(10294));
    SaveShot(dialog.grab().toImage(), "lock_dialog");
  });
}
