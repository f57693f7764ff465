/*
 * Drives the login dialog as a user would and checks what a login leaves behind. The tests store
 * rows in UserList, open a CLoginDlg through RunModal and type or click inside its callback, which
 * runs while the dialog is up. RunModal gives the dialog's result, or kStillOpen where a login was
 * refused or never tried. What follows is read from three places: the app object's user fields,
 * the UserList row and the AutoLogin entry of Systemcfg.xml. Rows, tokens and app settings have to
 * be in place before the dialog opens, because its first state comes from them.
 */
#include "shell/LoginDlg.h"
#include "platform/SettingsStore.h"
#include "shell/QelDvrClientApp.h"
#include "users/RememberedPassword.h"
#include "users/UserTestSupport.h"
#include "widgets/PngButton.h"
#include "widgets/WidgetTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>

namespace {

// gtest builds a new fixture object for each test, so app starts without a logged-in user every
// time. The accessors find controls by their dialog id and cast without a check: an id given to
// another kind of widget would be undefined behaviour here, not a null pointer.
class LoginTest : public UserDbTest {
protected:
  QComboBox* userBox(CLoginDlg& d) { return static_cast<QComboBox*>(d.GetDlgItem(1154)); }
  QLineEdit* passwordBox(CLoginDlg& d) { return static_cast<QLineEdit*>(d.GetDlgItem(1152)); }
  QCheckBox* autoLogin(CLoginDlg& d) { return static_cast<QCheckBox*>(d.GetDlgItem(1107)); }
  QCheckBox* remember(CLoginDlg& d) { return static_cast<QCheckBox*>(d.GetDlgItem(16252)); }

  // Types the name into the user box and the password, then logs in with the button or Enter.
  void LogIn(CLoginDlg& d, const QString& name, const QString& password, bool enter = false) {
    TypeInto(userBox(d)->lineEdit(), name);
    // The user box takes ten characters at most: typing the eleven of "abcdefghijk" would leave
    // "abcdefghij". Blanks count too and are still in the box at this point.
    EXPECT_EQ(userBox(d)->currentText(), name.left(10));
    TypeInto(passwordBox(d), password);
    if (enter)
      QTest::keyClick(passwordBox(d), Qt::Key_Return);
    else
      QTest::mouseClick(d.GetDlgItem(IDOK), Qt::LeftButton);
  }
  // Picks the user from the list as a user does.
  void Choose(CLoginDlg& d, const QString& name) {
    QComboBox* box = userBox(d);
    // findText matches the whole name with regard to case, so "ann" does not pick "Ann". A name
    // not in the list gives -1, which clears the selection.
    box->setCurrentIndex(box->findText(name));
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so it is
    // emitted by hand to let the dialog react as to a real pick.
    emit box->activated(box->currentIndex());
  }
  int DefaultUsers() { return QueryRecordCount("select * from UserList where DefaultUser = 1"); }
  // Reads the setting from the file rather than from app.m_SysConfig, since the two may differ
  // after a login. A file that cannot be opened gives an empty string, which matches neither "0"
  // nor "1".
  QString AutoLoginSetting() {
    QFile f(home.path("Systemcfg.xml"));
    if (!f.open(QIODevice::ReadOnly))
      return {};
    const QByteArray xml = f.readAll();
    // 11 is the length of the tag itself, so at is the first character of the value:
    // <AutoLogin>1</AutoLogin> gives "1", the text up to the next '<'.
    const qsizetype at = xml.indexOf("<AutoLogin>") + 11;
    return QString::fromUtf8(xml.mid(at, xml.indexOf('<', at) - at));
  }

  CQelDvrClientApp app;
};

} // namespace

TEST_F(LoginTest, RefusalsKeepTheDialogOpenWithTheirTexts) {
  AddUser({"admin", "right1", false, 0x7FFF, 1});
  AddUser({"abcdefghijk", "x"}); // longer than anybody can type
  const struct {
    const char* name;
    const char* password;
    int text;
    bool passwordCleared;
    // The id of the control that must have the focus after the refusal; 0 leaves the focus
    // unchecked.
    int focus;
  } cases[] = {
      {"", "right1", 10009, false, 0},         {"nobody", "right1", 10011, false, 1154},
      {"ADMIN", "right1", 10011, false, 1154}, // names match with regard to case
      {"admin", "Right1", 10012, true, 1152},  {"admin", "", 10012, true, 1152},
  };
  // A new dialog for each case, so that text or focus left by one refusal cannot satisfy the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + std::string("/") + c.password);
    CLoginDlg dialog;
    BoxAnswerer answerer;
    const int result = RunModal(dialog, [&] {
      LogIn(dialog, c.name, c.password);
      EXPECT_EQ(passwordBox(dialog)->text().isEmpty(), c.passwordCleared);
      if (c.focus) {
        // The cast gives both arms a common type; QComboBox* and QLineEdit* alone would not
        // compile in one conditional.
        QWidget* expected =
            c.focus == 1154 ? static_cast<QWidget*>(userBox(dialog)) : passwordBox(dialog);
        QWidget* focus = dialog.focusWidget();
        // The user box is editable, so the focus may be in the line edit inside it; a descendant
        // of the expected control counts as well.
        EXPECT_TRUE(focus == expected || expected->isAncestorOf(focus));
      }
    });
    EXPECT_EQ(result, kStillOpen);
    // Comparing the whole list also proves that exactly one box came up, not just that the text
    // was among several.
    EXPECT_EQ(answerer.boxes, QStringList(BoxText(c.text)));
    EXPECT_TRUE(app.m_strUserName.isEmpty());
  }
  CLoginDlg dialog;
  BoxAnswerer answerer;
  EXPECT_EQ(RunModal(dialog,
                     [&] {
                       // The eleven-character name can only be reached through the list, and it is
                       // refused with a text of its own, 10014, before any password is typed.
                       Choose(dialog, "abcdefghijk");
                       QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
                     }),
            kStillOpen);
  EXPECT_EQ(answerer.boxes, QStringList(BoxText(10014)));
  // A login that went through would have set this flag, as the next test shows.
  EXPECT_EQ(Row(1).DefaultUser, 0) << "nothing was written";
}

TEST_F(LoginTest, TheRightPasswordLogsTheUserInAndMakesThemTheDefaultUser) {
  // The values after the password are: stored in clear, rights, level, RememberPwd, DefaultUser.
  // Both users start as default, a state the login has to clean up: DefaultUsers() goes from 2 to
  // 1.
  const int admin = AddUser({"admin", "right1", false, 0x7FFF, 1, 0, 1});
  const int op = AddUser({"op", "op2", false, 0x740, 2, 1, 1});
  CLoginDlg dialog;
  BoxAnswerer answerer;
  ASSERT_EQ(RunModal(dialog,
                     [&] {
                       EXPECT_EQ(userBox(dialog)->currentText(), "op") << "the last default user";
                       // The dialog opened on op, whose row has RememberPwd set. With the box
                       // cleared before the login, admin's row must end with 0.
                       remember(dialog)->setChecked(false);
                       LogIn(dialog, "admin", "right1", true);
                     }),
            IDOK)
      << answerer.boxes.join('\n').toStdString();
  EXPECT_EQ(app.m_strUserName, "admin");
  EXPECT_EQ(app.UserID, admin);
  EXPECT_EQ(app.UserLevel, 1);
  EXPECT_EQ(app.m_UserRights, 0x7FFF);
  EXPECT_EQ(DefaultUsers(), 1);
  EXPECT_EQ(Row(admin).DefaultUser, 1);
  EXPECT_EQ(Row(op).DefaultUser, 0);
  EXPECT_EQ(Row(admin).RememberPwd, 0);
  EXPECT_EQ(AutoLoginSetting(), "0");
  EXPECT_TRUE(dbErrors.isEmpty()) << dbErrors.join('\n').toStdString();
}

// A remembered password shows as a mask and logs in as the password did; forgetting it removes
// the token. The box never holds the stored value.
TEST_F(LoginTest, BlanksAroundTheTypedNameAreDropped) {
  const int kate = AddUser({"kate", "pw1"});
  CLoginDlg dialog;
  BoxAnswerer answerer;
  // " kate " is six characters, within the box's ten, so the blanks reach the dialog and it is the
  // dialog that drops them.
  ASSERT_EQ(RunModal(dialog, [&] { LogIn(dialog, " kate ", "pw1"); }), IDOK)
      << answerer.boxes.join('\n').toStdString();
  EXPECT_EQ(app.m_strUserName, "kate");
  EXPECT_EQ(app.UserID, kate);
}

// Four dialogs in turn over the same row: log in with the box ticked, log in by the mask alone,
// log in with the box cleared, then look. Each goes out of scope before the next is built, so the
// state can only pass through what was stored.
TEST_F(LoginTest, RememberPasswordOnAndOff) {
  const int id = AddUser({"ann", "pw4ann", false, 0x740, 2, 0, 1});
  {
    CLoginDlg dialog;
    ASSERT_EQ(RunModal(dialog,
                       [&] {
                         EXPECT_TRUE(passwordBox(dialog)->text().isEmpty());
                         EXPECT_FALSE(remember(dialog)->isChecked());
                         ClickCheckBox(remember(dialog));
                         LogIn(dialog, "ann", "pw4ann");
                       }),
              IDOK);
  }
  EXPECT_EQ(Row(id).RememberPwd, 1);
  // The row's flag and the stored token are two separate things, so both are checked; the mask
  // needs the token, the check box follows the flag.
  EXPECT_TRUE(IsPasswordRemembered(Row(id)));
  {
    CLoginDlg dialog;
    ASSERT_EQ(RunModal(dialog,
                       [&] {
                         EXPECT_TRUE(dialog.IsMaskShown());
                         EXPECT_EQ(passwordBox(dialog)->text(), RememberedPasswordMask());
                         EXPECT_TRUE(remember(dialog)->isChecked());
                         QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
                       }),
              IDOK);
    // The member keeps the mask even after a login that succeeded by it, so code that reads
    // m_strPassword afterwards must not take it for the password.
    EXPECT_EQ(dialog.m_strPassword, RememberedPasswordMask());
  }
  EXPECT_EQ(app.m_strUserName, "ann");
  {
    CLoginDlg dialog;
    ASSERT_EQ(RunModal(dialog,
                       [&] {
                         ClickCheckBox(remember(dialog)); // off
                         QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
                       }),
              IDOK);
  }
  EXPECT_EQ(Row(id).RememberPwd, 0);
  EXPECT_FALSE(IsPasswordRemembered(Row(id)));
  CLoginDlg dialog;
  RunModal(dialog, [&] {
    EXPECT_FALSE(dialog.IsMaskShown());
    EXPECT_TRUE(passwordBox(dialog)->text().isEmpty());
  });
}

// The mask stands only for the user it was shown for, and only while the stored password is the
// one it was remembered with; typing over it starts a password of its own.
TEST_F(LoginTest, TheMaskIsNoPassword) {
  // Ann is the default user, so the dialogs below open on her; bob has a token as well, which
  // makes the first refusal below a matter of how he was selected.
  const int ann = AddUser({"ann", "pw4ann", false, 0x740, 2, 1, 1});
  const int bob = AddUser({"bob", "pw4bob", false, 0x740, 2, 1, 0});
  RememberPassword(Row(ann));
  RememberPassword(Row(bob));
  {
    CLoginDlg dialog;
    BoxAnswerer answerer;
    EXPECT_EQ(RunModal(dialog,
                       [&] {
                         ASSERT_TRUE(dialog.IsMaskShown());
                         // Typing the name does not send activated, so the mask shown for ann
                         // stays in the password box. It is then tried as bob's password and
                         // refused with 10012, the text for a wrong password, though bob has a
                         // token of his own.
                         TypeInto(userBox(dialog)->lineEdit(), "bob"); // typed, not chosen
                         QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
                       }),
              kStillOpen);
    EXPECT_EQ(answerer.boxes, QStringList(BoxText(10012)));
  }
  {
    CLoginDlg dialog;
    RunModal(dialog, [&] {
      // With the cursor behind the mask, an ordinary edit would append to it. The box must hold
      // "x" alone: the first key replaces the mask as a whole.
      QTest::keyClick(passwordBox(dialog), Qt::Key_End);
      QTest::keyClick(passwordBox(dialog), 'x');
      EXPECT_FALSE(dialog.IsMaskShown());
      EXPECT_EQ(passwordBox(dialog)->text(), "x");
    });
  }
  // Changes the stored hash under ann's token without touching the token or RememberPwd, so only
  // the binding between token and password can hide the mask.
  ASSERT_TRUE(ExecuteSql("update UserList set UserPsw = ? where UserID = ?",
                         {HashPassword("new", kTestHashIterations), ann}));
  CLoginDlg dialog;
  RunModal(dialog, [&] {
    EXPECT_FALSE(dialog.IsMaskShown()) << "a new password unbinds the remembered one";
    Choose(dialog, "bob");
    EXPECT_TRUE(dialog.IsMaskShown());
    EXPECT_TRUE(remember(dialog)->isChecked());
    Choose(dialog, "ann");
    EXPECT_FALSE(dialog.IsMaskShown());
    EXPECT_TRUE(remember(dialog)->isChecked()) << "the row's choice, though nothing is shown";
  });
}

TEST_F(LoginTest, TheSelectionFillsThePasswordWithoutRegardToCase) {
  AddUser({"Ann", "pw", false, 0x740, 2, 1, 0});
  AddUser({"ann", "pw2", false, 0x740, 2, 0, 1});
  // Only Ann gets a token, while ann is the default user. The mask can therefore only come from
  // Ann's row, unlike the login itself, where "ADMIN" does not match "admin".
  RememberPassword(Row(1));
  CLoginDlg dialog;
  RunModal(dialog, [&] {
    EXPECT_EQ(userBox(dialog)->currentText(), "ann");
    EXPECT_TRUE(dialog.IsMaskShown()) << "the first row of the name in any case: Ann's";
    EXPECT_EQ(userBox(dialog)->count(), 2);
    EXPECT_EQ(userBox(dialog)->itemText(0), "Ann");
  });
}

TEST_F(LoginTest, AutomaticLogin) {
  const int id = AddUser({"ann", "pw4ann", false, 0x740, 2, 1, 1});
  // Set before the dialog is built. The setting alone is not enough: the first dialog stays open
  // for want of a token, the second logs in once there is one.
  app.m_SysConfig.AutoLogin = 1;
  {
    BoxAnswerer answerer;
    CLoginDlg dialog;
    EXPECT_EQ(RunModal(dialog, [&] { EXPECT_TRUE(autoLogin(dialog)->isChecked()); }), kStillOpen)
        << "no token: the password is not remembered";
    EXPECT_TRUE(answerer.boxes.isEmpty()) << "no password was typed to be wrong";
    EXPECT_TRUE(app.m_strUserName.isEmpty());
  }
  RememberPassword(Row(id));
  CLoginDlg dialog;
  // The callback runs only if the dialog is shown, so reaching it is the failure; IDOK must come
  // back without it.
  EXPECT_EQ(RunModal(dialog, [] { ADD_FAILURE() << "shown"; }), IDOK);
  EXPECT_EQ(app.m_strUserName, "ann");
  EXPECT_EQ(AutoLoginSetting(), "1");
  EXPECT_TRUE(IsPasswordRemembered(Row(id))) << "kept";
}

// A settings.ini that cannot be read holds no remembered password: the dialog waits for it to be
// typed, with no word of a wrong one, and the typed one logs in.
TEST_F(LoginTest, AnUnreadableRememberedPasswordIsSimplyNotRemembered) {
  const int id = AddUser({"ann", "pw4ann", false, 0x740, 2, 1, 1});
  app.m_SysConfig.AutoLogin = 1;
  RememberPassword(Row(id));
  const QString settings = SettingsStore::file();
  // The token is stored first, then its file gives way to a directory of the same name; mkdir
  // would fail while the file is still there.
  ASSERT_TRUE(QFile::remove(settings));
  ASSERT_TRUE(QDir().mkdir(settings)); // a file no program can read, not even root
  BoxAnswerer answerer;
  CLoginDlg dialog;
  EXPECT_EQ(RunModal(dialog,
                     [&] {
                       EXPECT_TRUE(passwordBox(dialog)->text().isEmpty());
                       LogIn(dialog, "ann", "pw4ann");
                     }),
            IDOK);
  EXPECT_TRUE(answerer.boxes.isEmpty()) << answerer.boxes.join('\n').toStdString();
  EXPECT_EQ(app.m_strUserName, "ann");
  QDir().rmdir(settings);
}

TEST_F(LoginTest, TheCheckBoxesFollowEachOther) {
  AddUser({"ann", "pw"});
  CLoginDlg dialog;
  RunModal(dialog, [&] {
    // Automatic login needs a remembered password, so ticking it ticks the other box and clearing
    // remember clears it. Ticking remember again does not bring it back, which is why it is
    // clicked once more before the login.
    ClickCheckBox(autoLogin(dialog));
    EXPECT_TRUE(autoLogin(dialog)->isChecked());
    EXPECT_TRUE(remember(dialog)->isChecked());
    ClickCheckBox(remember(dialog));
    EXPECT_FALSE(remember(dialog)->isChecked());
    EXPECT_FALSE(autoLogin(dialog)->isChecked());
    ClickCheckBox(remember(dialog));
    EXPECT_FALSE(autoLogin(dialog)->isChecked());
    ClickCheckBox(autoLogin(dialog));
    LogIn(dialog, "ann", "pw");
  });
  EXPECT_EQ(AutoLoginSetting(), "1");
  EXPECT_EQ(app.m_SysConfig.AutoLogin, 0) << "the setting in memory stays";
}

TEST_F(LoginTest, AClearPasswordOfAnOlderInstallationLogsInOnceAndIsHashed) {
  const int id = AddUser({"old", "pw1", true, 0x7FFF, 1});
  // The first round compares with the clear text and replaces it by a hash; the second proves that
  // the same password still works against that hash.
  for (int round = 0; round < 2; ++round) {
    CLoginDlg dialog;
    ASSERT_EQ(RunModal(dialog, [&] { LogIn(dialog, "old", "pw1"); }), IDOK) << round;
    EXPECT_TRUE(IsPasswordHash(Row(id).UserPsw));
    EXPECT_TRUE(VerifyPassword(Row(id).UserPsw, "pw1"));
  }
}

TEST_F(LoginTest, UnlockModeKeepsTheDefaultUser) {
  AddUser({"ann", "pw"});
  AddUser({"bob", "pw2", false, 0x740, 2, 0, 1});
  {
    CLoginDlg dialog;
    // The mode has to be set before the dialog runs. It locks the user box on the default user, so
    // only the password is typed.
    dialog.m_nMode = CLoginDlg::kModeUnlock;
    EXPECT_EQ(RunModal(dialog,
                       [&] {
                         EXPECT_EQ(app.m_bLoginDlgOpen, 1);
                         EXPECT_FALSE(userBox(dialog)->isEnabled());
                         EXPECT_FALSE(remember(dialog)->isEnabled());
                         EXPECT_EQ(userBox(dialog)->currentText(), "bob");
                         EXPECT_EQ(dialog.windowTitle(), GetLanText(10248));
                         TypeInto(passwordBox(dialog), "pw2");
                         // Key_Enter is the keypad's key; LogIn presses Key_Return, so between
                         // them both keys are covered.
                         QTest::keyClick(passwordBox(dialog), Qt::Key_Enter);
                       }),
              IDOK);
  }
  // The flag is 1 only while the dialog is up; it has to fall back to 0 after the login.
  EXPECT_EQ(app.m_bLoginDlgOpen, 0);
  EXPECT_EQ(app.m_strUserName, "bob");
}

TEST_F(LoginTest, ExitAndEscCancel) {
  AddUser({"ann", "pw"});
  for (const bool esc : {false, true}) {
    CLoginDlg dialog;
    EXPECT_EQ(RunModal(dialog,
                       [&] {
                         if (esc)
                           QTest::keyClick(passwordBox(dialog), Qt::Key_Escape);
                         else
                           QTest::mouseClick(dialog.GetDlgItem(IDCANCEL), Qt::LeftButton);
                       }),
              IDCANCEL);
  }
  EXPECT_TRUE(app.m_strUserName.isEmpty());
}

TEST_F(LoginTest, LooksAsTheSkinSays) {
  AddUser({"admin", "pw", false, 0x7FFF, 1, 1, 1});
  RememberPassword(Row(1));
  CLoginDlg dialog;
  RunModal(dialog, [&] {
    EXPECT_EQ(dialog.size(), QSize(490, 321));
    // Geometry and caption by control id. A text of 0 marks the two input boxes, which have no
    // caption to compare.
    const struct {
      int id;
      QRect rect;
      int text;
    } controls[] = {
        {1001, {14, 2, 462, 26}, 11057},        {IDOK, {120, 256, 115, 36}, 10445},
        {IDCANCEL, {255, 256, 115, 36}, 10446}, {1208, {24, 62, 152, 28}, 10442},
        {1229, {24, 104, 152, 28}, 10443},      {1154, {180, 62, 286, 28}, 0},
        {1152, {180, 104, 286, 28}, 0},         {1107, {180, 144, 286, 24}, 10545},
        {16252, {180, 174, 286, 24}, 10444},
    };
    for (const auto& c : controls) {
      SCOPED_TRACE(c.id);
      EXPECT_EQ(dialog.GetDlgItem(c.id)->geometry(), c.rect);
      if (c.text) {
        QWidget* w = dialog.GetDlgItem(c.id);
        const auto* button = qobject_cast<CPngButton*>(w);
        // A CPngButton gives its caption through Caption(); the other controls are read through
        // Qt's "text" property, so their classes need not be known here. A widget without that
        // property would give an empty string and fail.
        EXPECT_EQ(button ? button->Caption() : w->property("text").toString(), GetLanText(c.text));
      }
    }
    const QImage shot = dialog.grab().toImage();
    SaveShot(shot, "login_dialog");
    // grab() scales with the device pixel ratio, so this also ensures that one pixel is one unit,
    // which the scan below relies on.
    EXPECT_EQ(shot.size(), QSize(490, 321));
    // The title is drawn in the skin's colour over the background.
    bool titleInk = false;
    // The scanned area is the rectangle of control 1001: x from 14 to 14 + 462 = 476, y from 2 to
    // 2 + 26 = 28. One pixel of exactly this colour is enough.
    for (int x = 14; x < 476 && !titleInk; ++x)
      for (int y = 2; y < 28 && !titleInk; ++y)
        titleInk = shot.pixelColor(x, y) == QColor(230, 236, 242);
    EXPECT_TRUE(titleInk);
    // Dragging by the client area.
    QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(20, 300));
    // The point (20, 300) lies below the buttons, which end at 256 + 36 = 292, so the press
    // reaches the dialog itself and not a control.
    EXPECT_TRUE(dialog.IsDragging());
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(20, 300));
    EXPECT_FALSE(dialog.IsDragging());
  });
}
