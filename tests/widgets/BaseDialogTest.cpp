// The rounded, skinned base dialog dragged by its client area, and the word-wrapped static.
#include "SkinFixture.h"

#include "widgets/AutoLineStatic.h"
#include "widgets/BaseDialog.h"

#include <QTest>

TEST(RoundedWindowRegion, CutsTheCornersByTheEllipse) {
  // The 50 x 50 is the whole ellipse, so the corner radius is 25. Point (10,10) is about 21 from
  // the centre (25,25) and inside; (5,2) is about 30 away and cut off.
  const QRegion region = RoundedWindowRegion({300, 200}, 50, 50);
  EXPECT_EQ(region.boundingRect(), QRect(0, 0, 300, 200));
  for (QPoint inside : {QPoint(150, 100), QPoint(0, 100), QPoint(299, 100), QPoint(150, 0),
                        QPoint(150, 199), QPoint(10, 10)})
    EXPECT_TRUE(region.contains(inside)) << inside.x() << "," << inside.y();
  for (QPoint corner :
       {QPoint(0, 0), QPoint(299, 0), QPoint(0, 199), QPoint(299, 199), QPoint(5, 2)})
    EXPECT_FALSE(region.contains(corner)) << corner.x() << "," << corner.y();
}

class BaseDialogTest : public GeneratedSkin {};

TEST_F(BaseDialogTest, ShowsTheSkinBackgroundInARoundedWindowThatFollowsItsSize) {
  TBaseDialog dialog(180);
  EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
  ASSERT_FALSE(dialog.Background().isNull());
  dialog.resize(356, 233);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.mask(), RoundedWindowRegion({356, 233}, 50, 50));

  const QImage picture = dialog.grab().toImage();
  // The background is stretched to the dialog's size and compared at the middle pixel, well away
  // from the rounded corners.
  const QImage expected =
      dialog.Background().scaled(356, 233).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(picture.pixelColor(178, 116).rgb(), expected.pixelColor(178, 116).rgb());

  // The mask has to be rebuilt on every resize: x = 499 lies outside the old 356 pixel wide
  // region, so a stale mask would clip it.
  dialog.resize(500, 300);
  EXPECT_EQ(dialog.mask(), RoundedWindowRegion({500, 300}, 50, 50));
  EXPECT_TRUE(dialog.mask().contains(QPoint(499, 150)));
  EXPECT_FALSE(dialog.mask().contains(QPoint(499, 0)));
}

TEST_F(BaseDialogTest, TheWholeClientAreaDragsTheWindow) {
  TBaseDialog dialog;
  dialog.resize(300, 200);
  dialog.move(100, 100);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  const QPoint start = dialog.pos();

  QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(150, 100));
  EXPECT_TRUE(dialog.IsDragging());
  QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(150, 100));
  EXPECT_FALSE(dialog.IsDragging());
  EXPECT_EQ(dialog.pos(), start) << "a press without a move leaves it where it was";

  QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(150, 100));
  // The pointer goes from (150,100) to (190,130), so the window follows by (40,30). That brings
  // the pointer back over client point (150,100), where the release is sent.
  QTest::mouseMove(&dialog, QPoint(190, 130));
  QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(150, 100));
  EXPECT_EQ(dialog.pos(), start + QPoint(40, 30));
  EXPECT_FALSE(dialog.IsDragging());
}

class BaseDialogWithoutSkin : public OwnSkin {};

// Grabbing paints at once, so the paint code has run with the null background before the test
// ends.
TEST_F(BaseDialogWithoutSkin, AMissingBackgroundPaintsNothing) {
  TBaseDialog dialog;
  EXPECT_TRUE(dialog.Background().isNull());
  dialog.resize(100, 80);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  dialog.grab(); // nothing to draw and nothing to fail
}

namespace {

// The rows (from the top) in which the picture has any dark ink.
QList<int> inkedRows(const QImage& picture) {
  // The inner loop stops at the first dark pixel, so a row is listed once and the rows come in
  // ascending order.
  QList<int> rows;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixelColor(x, y).lightness() < 128) {
        rows.append(y);
        break;
      }
  return rows;
}

} // namespace

TEST(AutoLineStatic, WrapsItsTextIntoTheWholeLinesThatFit) {
  TAutoLineStatic text;
  // Fixed black on white keeps the ink threshold independent of the desktop's theme.
  QPalette palette = text.palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  palette.setColor(QPalette::Window, Qt::white);
  text.setPalette(palette);
  text.setAutoFillBackground(true);
  text.setText("one two three four five six seven eight nine ten eleven twelve");
  const int line = text.fontMetrics().lineSpacing();
  // The width holds three short words and the height two and a half lines, while the text needs
  // more than that. The ink must therefore reach the second line and end before the third.
  text.resize(text.fontMetrics().horizontalAdvance("one two three"), line * 5 / 2);

  const QList<int> rows = inkedRows(text.grab().toImage());
  // Guards the first() and last() calls below, which need a filled list.
  ASSERT_FALSE(rows.isEmpty());
  EXPECT_LT(rows.first(), line) << "it starts on the first line";
  EXPECT_GE(rows.last(), line) << "the text wraps onto a second line";
  EXPECT_LT(rows.last(), 2 * line) << "the cut third line is not shown";
}
