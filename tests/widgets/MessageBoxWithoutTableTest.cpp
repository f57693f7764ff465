// No language table loaded in this executable: every language text is empty.
#include "widgets/MyMessageBox.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(MessageBoxWithoutTable, EmptyTextsAndALongMessageStillWork) {
  const QString longText = QString("A database error that goes on and on. ").repeated(20);
  // The sentence is 38 characters long, so twenty copies give 760, far more than the template's
  // 128 pixels of height can hold.
  MyMessageBox box(longText, "", 1);
  box.show();
  EXPECT_EQ(qobject_cast<QPushButton*>(box.GetDlgItem(IDOK))->text(), "");
  EXPECT_EQ(box.width(), 294);
  EXPECT_GT(box.height(), 128) << "the box grows to its text";
  const QLabel* label = qobject_cast<QLabel*>(box.GetDlgItem(MyMessageBox::kMessageId));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), longText);
  EXPECT_EQ(label->geometry().topLeft(), QPoint(18, 51)) << "below the caption strip";
  EXPECT_EQ(label->width(), 256);
  // heightForWidth gives the height the wrapped text needs at 256 pixels, so a label at least that
  // high shows every line.
  EXPECT_GE(label->height(), label->heightForWidth(256)) << "nothing is cut";
  // The cancel button must still take a click and give its result when it has no text.
  QTest::mouseClick(box.GetDlgItem(IDCANCEL), Qt::LeftButton);
  EXPECT_EQ(box.result(), IDCANCEL);
}
