// No language table loaded in this executable: every language text is empty.
#include "widgets/MyMessageBox.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(MessageBoxWithoutTable, EmptyTextsAndALongMessageStillWork) {
  const QString longText = QString("A database error that goes on and on. ").repeated(20);
  MyMessageBox box(longText, "", 1);
  box.show();
  EXPECT_EQ(qobject_cast<QPushButton*>(box.GetDlgItem(IDOK))->text(), "");
  EXPECT_EQ(box.size(), QSize(294, 128)) << "the box does not grow";
  const QLabel* label = qobject_cast<QLabel*>(box.GetDlgItem(MyMessageBox::kMessageId));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), longText);
  EXPECT_EQ(label->geometry(), QRect(18, 51, 256, 33)) << "below the caption strip";
  QTest::mouseClick(box.GetDlgItem(IDCANCEL), Qt::LeftButton);
  EXPECT_EQ(box.result(), IDCANCEL);
}
