// The masked, date and time edits: which character each mask position takes, overtyping,
// separators typed by the control, backspace taking back the set text, and date conversions.
#include "widgets/WidgetTestSupport.h"
#include "widgets_aux/DateEdit.h"
#include "widgets_aux/TimeEdit.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Checks the mask rules at two levels. Table tests pass a rule set, a position, the current text
// and one character straight to MaskAccepts, while the widget tests send key clicks to a control
// and compare its text, caret and beep count. The helpers here build the rule sets for the limit
// table and send the keys. In a widget test a key acts on what earlier keys left, and the beep
// count keeps adding up, so the order of the steps matters.
MaskRules rules(const char* mask, bool date) {
  MaskRules r;
  r.mask = QString::fromLatin1(mask);
  r.date = date;
  return r;
}
MaskRules dateRules() { return rules("00/00/0000", true); }
MaskRules timeRules() { return rules("00:00", false); }

// Types the keys one by one as a user does.
void type(QWidget* edit, const QString& keys) {
  for (QChar c : keys)
    QTest::keyClick(edit, c.toLatin1());
}

} // namespace

TEST(MaskRulesTable, EachMaskCharacterTakesItsKinds) {
  const struct {
    char mask;
    const char* accepted;
    const char* refused;
  } cases[] = {
      {'9', "07 ", "a+-"}, {'#', "07 +-", "akm"}, {'L', "aZ", "0 -"},  {'?', "aZ ", "0-"},
      {'A', "a0", " -"},   {'a', "a0 ", "-_"},    {'&', "a0 -_~", ""}, {'/', "", "a0 /"},
  };
  for (const auto& c : cases) {
    MaskRules rules;
    rules.mask = QString(QChar(c.mask));
    for (const char* a = c.accepted; *a; ++a)
      EXPECT_TRUE(MaskAccepts(rules, 0, {}, QChar(*a))) << c.mask << " takes '" << *a << "'";
    for (const char* r = c.refused; *r; ++r)
      EXPECT_FALSE(MaskAccepts(rules, 0, {}, QChar(*r))) << c.mask << " refuses '" << *r << "'";
  }
  // The 'x' is no digit, so only validChars can let it through at the '0'. Position 1 lies past
  // this one-character mask, where even a digit is refused.
  MaskRules valid;
  valid.mask = QStringLiteral("0");
  valid.validChars = QStringLiteral("x");
  EXPECT_TRUE(MaskAccepts(valid, 0, {}, 'x')) << "valid characters go anywhere";
  EXPECT_FALSE(MaskAccepts(valid, 1, {}, '1')) << "nothing beyond the mask";
}

TEST(MaskRulesTable, DateAndTimeLimitsOfZeroPositions) {
  const struct {
    MaskRules rules;
    // Index into text, which holds the content before the key arrives. The limit for a second
    // digit comes from the first one there: in 35/06/2024 position 1 takes just 0 or 1, in
    // 25/06/2024 it takes 9 as well.
    int p;
    const char* text;
    const char* accepted;
    const char* refused;
  } cases[] = {
      {dateRules(), 0, "15/06/2024", "0123", "49"},
      {dateRules(), 1, "35/06/2024", "01", "29"}, // after a 3: 30 or 31
      {dateRules(), 1, "25/06/2024", "0129", ""},
      {dateRules(), 3, "15/06/2024", "01", "29"},
      {dateRules(), 4, "15/16/2024", "012", "39"}, // after a 1: months 10 to 12
      {dateRules(), 4, "15/06/2024", "0359", ""},
      {dateRules(), 6, "15/06/2024", "09", "a"},
      {timeRules(), 0, "12:30", "01234", "59"}, // up to 47 hours
      {timeRules(), 1, "42:30", "01234567", "89"},
      {timeRules(), 1, "32:30", "0189", ""},
      {timeRules(), 3, "12:30", "012345", "69"},
      {timeRules(), 4, "12:50", "09", ""}, // t[3] 5 is the minute limit's first digit: up to 9
  };
  for (const auto& c : cases) {
    for (const char* a = c.accepted; *a; ++a)
      EXPECT_TRUE(MaskAccepts(c.rules, c.p, c.text, QChar(*a)))
          << c.text << " @" << c.p << " " << *a;
    for (const char* r = c.refused; *r; ++r)
      EXPECT_FALSE(MaskAccepts(c.rules, c.p, c.text, QChar(*r)))
          << c.text << " @" << c.p << " " << *r;
  }
}

TEST(MaskRulesTable, TimeLimitsAreTwoDigits) {
  EXPECT_EQ(TimeEditLimit(23), "23");
  EXPECT_EQ(TimeEditLimit(9), "09");
  EXPECT_EQ(TimeEditLimit(250), "99");
  EXPECT_EQ(TimeEditLimit(-4), "00");
}

class DateEditTyping : public testing::Test {
protected:
  void SetUp() override {
    edit.resize(160, 24);
    edit.show();
    edit.setFocus();
    edit.SetDate(QDateTime(QDate(2024, 6, 15), QTime(0, 0)));
    ASSERT_EQ(edit.GetText(), "15/06/2024");
  }
  CDateEdit edit;
};

TEST_F(DateEditTyping, TypesOverTheDateAndStepsOverSeparators) {
  edit.setCursorPosition(0);
  type(&edit, "31");
  // Digits are checked by position, not against the calendar, so 31 June may stand while the month
  // is still to be typed.
  EXPECT_EQ(edit.GetText(), "31/06/2024");
  EXPECT_EQ(edit.cursorPosition(), 3) << "the '/' is typed by the control";
  type(&edit, "12");
  EXPECT_EQ(edit.GetText(), "31/12/2024");
  EXPECT_EQ(edit.BeepCount(), 0);
}

TEST_F(DateEditTyping, RefusedDigitsBeepAndChangeNothing) {
  edit.setCursorPosition(0);
  type(&edit, "4");
  EXPECT_EQ(edit.BeepCount(), 1);
  // The refused 4 left the caret at 0, so the 3 replaces the 1 and meets the old 5. The typed 5 is
  // then refused at position 1, though the text already shows 35.
  type(&edit, "3");
  type(&edit, "5"); // 35 is no day
  EXPECT_EQ(edit.BeepCount(), 2);
  EXPECT_EQ(edit.GetText(), "35/06/2024") << "only the accepted 3 changed the text";
  edit.setCursorPosition(10);
  type(&edit, "1");
  EXPECT_EQ(edit.BeepCount(), 3) << "beyond the mask";
  EXPECT_EQ(edit.GetText(), "35/06/2024");
}

TEST_F(DateEditTyping, BackspaceRestoresTheSetDigitsMovingLeft) {
  edit.setCursorPosition(0);
  type(&edit, "2209");
  ASSERT_EQ(edit.GetText(), "22/09/2024");
  ASSERT_EQ(edit.cursorPosition(), 6);
  // Press by press: over the '/' at 5, 9 back to 6 at 4, 0 onto 0 at 3, over the '/' at 2, 2 back
  // to 5 at 1 and 2 back to 1 at 0. The third press changes no text because the typed 0 equals the
  // set one.
  const struct {
    const char* text;
    int caret;
  } presses[] = {{"22/09/2024", 5}, {"22/06/2024", 4}, {"22/06/2024", 3},
                 {"22/06/2024", 2}, {"25/06/2024", 1}, {"15/06/2024", 0}};
  for (const auto& press : presses) {
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.GetText(), press.text);
    EXPECT_EQ(edit.cursorPosition(), press.caret);
  }
  EXPECT_EQ(edit.BeepCount(), 0);
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.BeepCount(), 1) << "at position 0 backspace only beeps";
  EXPECT_EQ(edit.GetText(), "15/06/2024");
}

TEST_F(DateEditTyping, InsertAndDeleteDoNothing) {
  edit.setCursorPosition(3);
  QTest::keyClick(&edit, Qt::Key_Delete);
  QTest::keyClick(&edit, Qt::Key_Insert);
  // Overtypes the 0 of 06 with the same digit. An insertion or a deleted character would shift the
  // text, so the unchanged date shows that neither key had an effect on it.
  type(&edit, "0");
  EXPECT_EQ(edit.GetText(), "15/06/2024");
  EXPECT_EQ(edit.cursorPosition(), 4);
  edit.selectAll();
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.GetText(), "15/06/2024") << "backspace over a selection only beeps";
  SaveShot(edit.grab().toImage(), "mask-date-edit");
}

TEST(DateEditValues, SetAndGetTheDate) {
  CDateEdit edit;
  edit.SetDate(QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
  EXPECT_EQ(edit.GetText(), "") << "the zero date shows nothing";
  EXPECT_FALSE(edit.GetDate().isValid());
  edit.SetDate(QDateTime(QDate(2024, 2, 5), QTime(13, 0)));
  // Day 5 and month 2 could be swapped and still form a date, so this value shows the order. The
  // 13:00 does not appear in the text.
  EXPECT_EQ(edit.GetText(), "05/02/2024");
  EXPECT_EQ(edit.GetDate().date(), QDate(2024, 2, 5)) << "day first, whatever the locale";
  edit.SetText("31/02/2024");
  EXPECT_FALSE(edit.GetDate().isValid());

  QDateTime value(QDate(2023, 11, 30), QTime(0, 0));
  // False copies the value into the control, true copies the control's text back into the value.
  DDX_DateEdit(false, &edit, value);
  EXPECT_EQ(edit.GetText(), "30/11/2023");
  edit.SetText("01/01/2020");
  DDX_DateEdit(true, &edit, value);
  EXPECT_EQ(value.date(), QDate(2020, 1, 1));
}

TEST(TimeEditTyping, HoursUpToTheLimit) {
  CTimeEdit edit;
  edit.show();
  edit.SetText("00:00");
  edit.setCursorPosition(0);
  type(&edit, "4759");
  EXPECT_EQ(edit.GetText(), "47:59");
  EXPECT_EQ(edit.BeepCount(), 0);
  edit.setCursorPosition(0);
  type(&edit, "48");
  EXPECT_EQ(edit.BeepCount(), 1) << "48 hours are past the limit";

  edit.SetMaxHours(23);
  edit.SetText("00:00");
  edit.setCursorPosition(0);
  // With the limit at 23, the 3 is refused at position 0, the 2 is taken and the 4 is refused
  // after it. These two beeps add to the earlier one, which gives 3.
  type(&edit, "324");
  EXPECT_EQ(edit.GetText(), "20:00") << "the 3 and then the 4 of 24 are refused";
  EXPECT_EQ(edit.BeepCount(), 3);
}

TEST(TimeEditValues, SetAndGetTheTime) {
  CTimeEdit edit;
  edit.SetTime(QDateTime(QDate(2024, 1, 1), QTime(7, 5)));
  EXPECT_EQ(edit.GetText(), "07:05");
  EXPECT_EQ(edit.GetTime().time(), QTime(7, 5));
  // 30 hours lie within the 47 that this control lets a user type, but a QTime holds hours 0 to
  // 23.
  edit.SetText("30:00");
  EXPECT_FALSE(edit.GetTime().isValid()) << "no time of day";
}

TEST(MaskEditPlain, NoMaskTypesFreely) {
  CMaskEdit edit;
  edit.show();
  type(&edit, "ab");
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.GetText(), "a");
  edit.SetMask("LL-99", "__-__");
  EXPECT_TRUE(edit.IsMasking());
  edit.SetText("");
  type(&edit, "xy12");
  EXPECT_EQ(edit.GetText(), "xy-12");
  edit.SetMask("");
  EXPECT_FALSE(edit.IsMasking());
}
