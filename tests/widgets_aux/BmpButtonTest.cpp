// The shaped bitmap button: its size and shape from the bitmap, the frame each state shows, the
// caption, and the box shown for a bitmap that does not load.
#include "widgets_aux/BmpButton.h"
#include "widgets/MyMessageBox.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets_aux/DrawTextFormat.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The index is the frame's place in the strip and matches the order normal, hover, pressed,
// disabled. The four colours differ, so reading one pixel is enough to tell which frame was
// painted.
const QColor kFrames[4] = {QColor(40, 90, 200), QColor(40, 190, 90), QColor(210, 60, 50),
                           QColor(128, 128, 128)};
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Four frames of 50 x 30; the first has magenta corners of 6 x 6.
QImage fourFrames(bool corners = true) {
  // QImage leaves its pixels unset here, so the four fills must cover the full width: 4 x 50 =
  // 200.
  QImage image(200, 30, QImage::Format_RGB32);
  QPainter p(&image);
  for (int i = 0; i < 4; ++i)
    p.fillRect(i * 50, 0, 50, 30, kFrames[i]);
  if (corners)
    for (QPoint c : {QPoint(0, 0), QPoint(44, 0), QPoint(0, 24), QPoint(44, 24)})
      p.fillRect(QRect(c, QSize(6, 6)), QColor(255, 0, 255));
  return image;
}

} // namespace

TEST(BmpButtonRules, FrameByState) {
  using F = BmpFrame;
  // Down outranks the other flags, and disabled outranks hover and pressed. Pressed counts only
  // together with hover: {0, 0, 0, 1} is a press whose pointer has left the button, and it shows
  // the normal frame.
  const struct {
    bool down, disabled, hover, pressed;
    BmpFrame frame;
  } cases[] = {
      {0, 0, 0, 0, F::Normal},  {0, 0, 1, 0, F::Hover},    {0, 0, 1, 1, F::Pressed},
      {0, 0, 0, 1, F::Normal},  {0, 1, 0, 0, F::Disabled}, {0, 1, 1, 1, F::Disabled},
      {1, 0, 0, 0, F::Pressed}, {1, 1, 0, 0, F::Pressed},  {1, 0, 1, 0, F::Pressed},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseBmpFrame(c.down, c.disabled, c.hover, c.pressed), c.frame)
        << c.down << c.disabled << c.hover << c.pressed;
}

TEST(BmpButtonRules, ShapeLeavesOutTheTransparentColour) {
  const QImage frame = fourFrames().copy(0, 0, 50, 30);
  const QRegion shape = BmpShapeRegion(frame, kMagenta);
  EXPECT_FALSE(shape.contains(QPoint(2, 2)));
  EXPECT_FALSE(shape.contains(QPoint(47, 27)));
  EXPECT_TRUE(shape.contains(QPoint(25, 15)));
  // The corner covers x 0 to 5, so x = 6 is the first opaque pixel of the top row. This pins the
  // edge of the shape to the pixel.
  EXPECT_TRUE(shape.contains(QPoint(6, 0)));
  EXPECT_EQ(BmpShapeRegion(fourFrames(false).copy(0, 0, 50, 30), kMagenta), QRegion(0, 0, 50, 30))
      << "no transparent pixel: a rectangle";
}

// Members are destroyed in reverse order, so the parent goes first and deletes its child button,
// and the temporary directory with the bitmap goes last.
class BmpButtonFixture : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    file = dir.filePath("button.bmp");
    ASSERT_TRUE(fourFrames().save(file));
    parent.resize(120, 60);
    button = new CBmpButton(&parent);
    button->move(10, 10);
    // SetImageFile() returns 1 on success and 0 on failure. The button was moved first so that a
    // later test can see that loading changes the size but not the position.
    ASSERT_EQ(button->SetImageFile(true, file, kMagenta), 1);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  }
  // The centre of a 50 x 30 frame lies clear of the masked corners, so it shows the plain colour
  // of the frame as long as no caption is set.
  QColor Middle() { return button->grab().toImage().pixelColor(25, 15); }

  QTemporaryDir dir;
  QString file;
  QWidget parent;
  CBmpButton* button = nullptr;
};

TEST_F(BmpButtonFixture, TakesTheSizeAndShapeOfOneFrame) {
  EXPECT_EQ(button->size(), QSize(50, 30));
  EXPECT_EQ(button->pos(), QPoint(10, 10)) << "position kept";
  EXPECT_FALSE(button->mask().contains(QPoint(1, 1)));
  EXPECT_TRUE(button->mask().contains(QPoint(25, 15)));
}

TEST_F(BmpButtonFixture, ShowsTheFrameOfItsState) {
  EXPECT_EQ(Middle(), kFrames[0]);
  HoverAt(button, QPoint(25, 15));
  EXPECT_TRUE(button->IsHover());
  EXPECT_EQ(Middle(), kFrames[1]);
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(25, 15));
  EXPECT_EQ(Middle(), kFrames[2]);
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(25, 15));
  // The release happened over the button, which therefore still counts as hovered. The leave event
  // is sent by hand to bring back the normal frame.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(button, &leave);
  EXPECT_FALSE(button->IsHover());
  EXPECT_EQ(Middle(), kFrames[0]);
  button->setEnabled(false);
  EXPECT_EQ(Middle(), kFrames[3]);
  // The button is still disabled here, so this checks down against disabled. It is enabled again
  // below to check down against hover.
  button->SetDown(true);
  EXPECT_EQ(Middle(), kFrames[2]) << "down wins over disabled";
  button->setEnabled(true);
  HoverAt(button, QPoint(25, 15));
  EXPECT_EQ(Middle(), kFrames[2]) << "and over hover";
}

TEST_F(BmpButtonFixture, DrawsItsCaption) {
  button->SetCaption(DT_CENTER | DT_VCENTER | DT_SINGLELINE, "OK", RGB(255, 255, 255), 18);
  QImage image = button->grab().toImage();
  SaveShot(image, "bmp-button-caption");
  // None of the frame colours is white, so each white pixel comes from the caption. Only exact
  // white counts; blended glyph edges do not.
  int white = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 50; ++x)
      white += image.pixelColor(x, y) == Qt::white;
  EXPECT_GT(white, 5);
  // With an x offset of 30 and left alignment, columns 0 to 29 must stay free of text, which is
  // the area the loop scans.
  button->SetCaptionAt(30, 0, DT_LEFT, "OK", RGB(255, 255, 255), 18);
  image = button->grab().toImage();
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x)
      ASSERT_NE(image.pixelColor(x, y), Qt::white) << "the caption starts at the offset";
}

TEST_F(BmpButtonFixture, ABitmapThatDoesNotLoadIsReportedAndKeepsTheOldOne) {
  QString shown;
  QTimer timer;
  // The failing calls below must run an event loop while their box is open, since this handler is
  // what reads the text and closes the box. Without it the test would hang there. The lambda holds
  // a reference to shown, which is declared before the timer and so outlives it.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<MyMessageBox*>(w); box && box->isVisible()) {
        shown = qobject_cast<QLabel*>(box->GetDlgItem(MyMessageBox::kMessageId))->text();
        box->accept();
      }
  });
  timer.start(10);
  EXPECT_EQ(button->SetImageFile(true, dir.filePath("missing.bmp"), kMagenta), 0);
  EXPECT_EQ(shown, "call SetImageFile() load bitmap failed!");
  // Emptied so that the text of the first box cannot be taken for that of the second.
  shown.clear();
  EXPECT_EQ(button->SetImageResource(true, 64999, kMagenta), 0);
  EXPECT_EQ(shown, "SetImageFile load bmp fail!");
  // After two failed loads the button still paints frame 0 of the bitmap from SetUp().
  EXPECT_EQ(Middle(), kFrames[0]);
}

TEST_F(BmpButtonFixture, ToolTipFollowsItsActivation) {
  const QString tip = "Record";
  button->SetToolTipText(&tip, true);
  EXPECT_TRUE(button->ToolTipActive());
  button->SetToolTipText(nullptr, false);
  EXPECT_FALSE(button->ToolTipActive());
}
