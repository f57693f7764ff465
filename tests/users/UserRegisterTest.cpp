/*
 * Drives the registration dialog as a user would and checks what it leaves behind: the result
 * code, the message boxes, its user fields and the rows of UserList. Each test starts from the
 * fixture's fresh table and hands RunModal a lambda that works the controls while the dialog's own
 * loop runs. Where a refusal is expected, a BoxAnswerer has to be alive during that call, since it
 * clicks the box away and records its text. A dialog still visible after the lambda comes back as
 * kStillOpen.
 */
#include "users/UserRegister.h"
#include "users/UserTestSupport.h"
#include "widgets/PngButton.h"
#include "widgets/WidgetTestSupport.h"

#include <QLineEdit>

namespace {

class UserRegisterTest : public UserDbTest {
protected:
  // Types the three texts and presses the register button (or Enter).
  static void Fill(CUserRegister& d, const QString& name, const QString& password,
                   const QString& confirm) {
    TypeInto(d.GetDlgItem(1151), name);
    TypeInto(d.GetDlgItem(1152), password);
    TypeInto(d.GetDlgItem(1153), confirm);
  }
};

} // namespace

TEST_F(UserRegisterTest, RefusedEntriesKeepTheDialogOpenAndWriteNothing) {
  // The last column is the language text id of the one box expected. Characters are checked before
  // the two passwords are compared: "pw" with "pw_" gives 10074 for the confirmation, not the
  // mismatch 10008 that "pw" with "pwx" gives.
  const struct {
    const char* name;
    const char* password;
    const char* confirm;
    int text;
  } cases[] = {
      {"", "", "", 10009},
      {"", "abc", "abc", 10009},
      {"ad min", "", "", 11122},
      {"_admin", "", "", 11122},
      {"admïn", "", "", 11122},
      {"ad\xE2\x80\x8Bmin", "", "", 11122}, // a zero-width space
      {"admin", " pw", " pw", 10007},
      {"admin", "pw_1", "pw_1", 10007},
      {"admin", "pw", "pw_", 10074},
      {"admin", "pw", "pwx", 10008},
      {"admin", "pw", "", 10008},
      {"admin", "Secret7", "sECRET7", 10008}, // compared exactly, as the stored hash is
      {"administrat", "pw", "pw", 10014},     // longer than the column: refused, not cut
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + std::string("/") + c.password + "/" + c.confirm);
    CUserRegister dialog;
    BoxAnswerer answerer;
    const int result = RunModal(dialog, [&] {
      Fill(dialog, QString::fromUtf8(c.name), c.password, c.confirm);
      QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(result, kStillOpen);
    // Comparing the whole list also fails when a second box follows the first.
    EXPECT_EQ(answerer.boxes, QStringList(BoxText(c.text)));
    EXPECT_EQ(dialog.m_nUserID, 0);
    EXPECT_EQ(dialog.m_UserRights, 0);
  }
  // The table is shared by all the rounds, so one count at the end covers every case.
  EXPECT_EQ(RowCount(), 0);
}

TEST_F(UserRegisterTest, TheAdministratorIsStoredWithEveryRightAndAHashedPassword) {
  CUserRegister dialog;
  BoxAnswerer answerer;
  const int result = RunModal(dialog, [&] {
    Fill(dialog, "admin", "Secret7", "Secret7");
    // Enter in the last edit has to work like a click on the button, which the other tests use.
    QTest::keyClick(dialog.GetDlgItem(1153), Qt::Key_Return);
  });
  ASSERT_EQ(result, IDOK) << answerer.boxes.join('\n').toStdString();
  EXPECT_TRUE(answerer.boxes.isEmpty());
  // Stops the test here if there is no row, because front() on an empty list is undefined.
  ASSERT_EQ(RowCount(), 1);
  const UserRow row = ReadUserRows().front();
  EXPECT_EQ(row.UserName, "admin");
  EXPECT_EQ(row.UserRight, 0x7FFF);
  EXPECT_EQ(row.UserLevel, 1);
  EXPECT_EQ(row.RememberPwd, 0);
  EXPECT_EQ(row.DefaultUser, 1);
  EXPECT_TRUE(IsPasswordHash(row.UserPsw));
  EXPECT_TRUE(VerifyPassword(row.UserPsw, "Secret7")) << "the password field's text is stored";
  // The same letters with their case swapped must fail, so the password was not case-folded before
  // hashing.
  EXPECT_FALSE(VerifyPassword(row.UserPsw, "sECRET7"));
  EXPECT_EQ(dialog.m_strUserName, "admin");
  EXPECT_EQ(dialog.m_nUserID, row.UserID);
  EXPECT_EQ(dialog.m_nUserLevel, 1);
  EXPECT_EQ(dialog.m_UserRights, 0x7FFF);
}

// Only the outer blanks go: " admin  " becomes "admin", while the inner blank of "ad min" is
// refused with 11122.
TEST_F(UserRegisterTest, TheNameIsStoredWithoutTheBlanksAroundIt) {
  CUserRegister dialog;
  BoxAnswerer answerer;
  ASSERT_EQ(RunModal(dialog,
                     [&] {
                       Fill(dialog, " admin  ", "pw", "pw");
                       QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
                     }),
            IDOK)
      << answerer.boxes.join('\n').toStdString();
  EXPECT_EQ(dialog.m_strUserName, "admin");
  ASSERT_EQ(RowCount(), 1);
  // Looking the row up by the dialog's id shows that m_nUserID is the key of the stored row.
  EXPECT_EQ(Row(dialog.m_nUserID).UserName, "admin");
}

TEST_F(UserRegisterTest, AnEmptyPasswordIsAPassword) {
  CUserRegister dialog;
  ASSERT_EQ(RunModal(dialog,
                     [&] {
                       Fill(dialog, "root", "", "");
                       QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
                     }),
            IDOK);
  const UserRow row = ReadUserRows().front();
  EXPECT_TRUE(VerifyPassword(row.UserPsw, ""));
  // The name must not serve as the password when the password is left empty.
  EXPECT_FALSE(VerifyPassword(row.UserPsw, "root"));
}

// Nobody becomes administrator without a stored row: the failure is reported and the dialog
// stays.
TEST_F(UserRegisterTest, AFailedInsertSetsNoUser) {
  // Without the table the insert fails while the connection itself stays open.
  ASSERT_TRUE(connection->Execute("drop table UserList"));
  CUserRegister dialog;
  const int result = RunModal(dialog, [&] {
    Fill(dialog, "admin", "pw", "pw");
    QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
  });
  EXPECT_EQ(result, kStillOpen);
  // The fixture's error sink collects the report, and exactly one is expected for the single
  // failed attempt.
  EXPECT_EQ(dbErrors.size(), 1);
  EXPECT_TRUE(dialog.m_strUserName.isEmpty());
  EXPECT_EQ(dialog.m_nUserID, 0);
  EXPECT_EQ(dialog.m_UserRights, 0);
}

TEST_F(UserRegisterTest, CancelAndEscWriteNothing) {
  for (const bool esc : {false, true}) {
    CUserRegister dialog;
    const int result = RunModal(dialog, [&] {
      // The entries are valid, so a row would appear if either way out stored them.
      Fill(dialog, "admin", "pw", "pw");
      if (esc)
        QTest::keyClick(dialog.GetDlgItem(1151), Qt::Key_Escape);
      else
        QTest::mouseClick(dialog.GetDlgItem(IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(result, IDCANCEL);
  }
  EXPECT_EQ(RowCount(), 0);
}

TEST_F(UserRegisterTest, LayoutTextsAndLimits) {
  CUserRegister dialog;
  // The checks run inside the lambda because geometry, mask and picture are wanted from the shown
  // dialog; RunModal closes it afterwards.
  RunModal(dialog, [&] {
    EXPECT_EQ(dialog.windowTitle(), GetLanText(10515));
    // Rectangles are x, y, width, height. A text of 0 marks the edits, whose content is not
    // compared.
    const struct {
      int id;
      QRect rect;
      int text;
    } controls[] = {
        {IDOK, {120, 256, 115, 36}, 10293}, {IDCANCEL, {255, 256, 115, 36}, 10294},
        {1208, {24, 62, 152, 28}, 10517},   {1229, {24, 104, 152, 28}, 10518},
        {1253, {24, 146, 152, 28}, 10519},  {1001, {14, 2, 462, 26}, 10515},
        {1151, {180, 62, 286, 28}, 0},      {1152, {180, 104, 286, 28}, 0},
        {1153, {180, 146, 286, 28}, 0},
    };
    for (const auto& c : controls) {
      SCOPED_TRACE(c.id);
      QWidget* w = dialog.GetDlgItem(c.id);
      // A failed ASSERT leaves only the lambda; RunModal still ends the dialog, so the test does
      // not hang.
      ASSERT_TRUE(w);
      EXPECT_EQ(w->geometry(), c.rect);
      if (c.text) {
        const auto* button = qobject_cast<CPngButton*>(w);
        // A CPngButton is asked for its caption, any other control for its Qt "text" property.
        EXPECT_EQ(button ? button->Caption() : w->property("text").toString(), GetLanText(c.text));
      }
    }
    QTest::keyClicks(dialog.GetDlgItem(1151), "abcdefghijkl");
    // Of these 17 characters the password edit keeps 15, whereas the name edit above keeps all 12.
    QTest::keyClicks(dialog.GetDlgItem(1152), "0123456789abcdefg");
    EXPECT_EQ(static_cast<QLineEdit*>(dialog.GetDlgItem(1151))->text(), "abcdefghijkl")
        << "a long name is refused on OK, not cut";
    EXPECT_EQ(static_cast<QLineEdit*>(dialog.GetDlgItem(1152))->text().size(), 15);
    EXPECT_EQ(static_cast<QLineEdit*>(dialog.GetDlgItem(1152))->echoMode(), QLineEdit::Password);
    const QImage shot = dialog.grab().toImage();
    SaveShot(shot, "user_register");
    // The skin's background fills the window, and its corners are cut round.
    EXPECT_EQ(dialog.mask().contains(QPoint(0, 0)), false);
    // A point near the middle of the top edge belongs to the window, unlike the corner, and must
    // have been painted in something other than black.
    EXPECT_TRUE(dialog.mask().contains(QPoint(245, 5)));
    EXPECT_NE(shot.pixelColor(245, 5), QColor(Qt::black));
  });
}
