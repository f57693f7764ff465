/*
 * Checks a bitmap slider's mapping between position and pixel, its mouse and key handling, the
 * messages it posts and the pixels it paints. The fixture uses a 200 pixel channel, a 20 pixel
 * thumb and a range of 0 to 100, and most expected numbers follow from these. Mouse and keys
 * change the position and post messages to the recording parent, which tests read and empty with
 * Take; SetPos from code posts none.
 */
#include "WidgetTestSupport.h"

#include "widgets/BitmapSlider.h"
#include "widgets/ControlWindow.h"
#include "widgets/WidgetMessages.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kId = 1060;
const QColor kSliderNormal(40, 80, 200), kActive(60, 200, 90), kThumb(220, 40, 40),
    kKey(255, 0, 255);

QImage Solid(int w, int h, QColor colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// A 20 x 20 thumb: a red disc on magenta, the colour of its top-left pixel.
QImage Thumb(QColor colour = kThumb) {
  // The key colour stays in the corners outside the disc. Smoothing is off because blended rim
  // pixels would match neither colour.
  QImage image = Solid(20, 20, kKey);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(QRect(2, 2, 16, 16));
  return image;
}

class BitmapSliderTest : public testing::Test {
protected:
  void SetUp() override {
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, Qt::white);
    parent.setPalette(pal);
    slider = new CBitmapSlider(&parent);
    SetDlgCtrlID(slider, kId);
    slider->setGeometry(10, 10, 200, 20);
    slider->SetRange(0, 100);
    ASSERT_TRUE(
        slider->SetBitmapChannel(Solid(200, 20, kSliderNormal), Solid(200, 20, kActive), {}));
    ASSERT_TRUE(slider->SetBitmapThumb(Thumb(), Thumb(Qt::darkRed), {}, TRUE));
    slider->SetPos(50);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // Starts each test with an empty message list.
    parent.Take();
  }

  void Press(int x) { QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(x, 10)); }
  void Move(int x) { QTest::mouseMove(slider, QPoint(x, 10)); }
  void Release(int x) { QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(x, 10)); }
  Message Moving(int pos) { return {WM_BITMAPSLIDER_MOVING, kId, pos}; }
  Message Moved(int pos) { return {WM_BITMAPSLIDER_MOVED, kId, pos}; }

  RecordingParent parent;
  CBitmapSlider* slider = nullptr;
};

TEST_F(BitmapSliderTest, PositionAndPixelMapOntoTheTrack) {
  // Channel 200, thumb 20, no margins: the track is 180 pixels long.
  EXPECT_EQ(slider->Pos2Pixel(50), 100);
  EXPECT_EQ(slider->Pos2Pixel(0), 10);
  EXPECT_EQ(slider->Pos2Pixel(100), 190);
  // Positions count from the thumb's centre, which starts at 10: (55 - 10) * 100 / 180 = 25.
  EXPECT_EQ(slider->Pixel2Pos(55), 25);
  // 200 less both margins and the thumb leaves 140, and the centre starts at 10 + 10 = 20, so
  // position 50 is at 20 + 70 = 90.
  slider->SetMargin(10, 0, 30, 0); // track 140 from x = 20
  EXPECT_EQ(slider->Pos2Pixel(50), 90);
  EXPECT_EQ(slider->Pixel2Pos(90), 50);
}

TEST_F(BitmapSliderTest, ASliderWithoutRangeOrTrackKeepsItsThumbAtTheStart) {
  // An empty range would divide by zero, so each pixel maps to its single value.
  slider->SetRange(5, 5);
  EXPECT_EQ(slider->Pos2Pixel(5), 10);
  EXPECT_EQ(slider->Pixel2Pos(150), 5);
  slider->SetRange(0, 100);
  // The margins use up the whole channel. A press then moves nothing, and the release reports 50,
  // the position kept through both range changes.
  slider->SetMargin(100, 0, 100, 0);
  EXPECT_EQ(slider->Pixel2Pos(150), 0);
  Press(150);
  Release(150);
  EXPECT_EQ(parent.Take(), (std::vector<Message>{Moved(50)}));
}

TEST_F(BitmapSliderTest, AGrabNearTheThumbKeepsItsOffset) {
  Press(105); // 5 pixels right of the centre: the thumb does not jump
  EXPECT_TRUE(slider->IsDragging());
  EXPECT_EQ(slider->GetPos(), 50);
  // The grab offset of 5 is taken off first: (130 - 10) * 100 / 180 = 66.7, cut to 66. That maps
  // back to about 129, hence the tolerance.
  Move(135);
  EXPECT_EQ(slider->GetPos(), 66);
  EXPECT_NEAR(slider->Pos2Pixel(slider->GetPos()), 130, 2) << "5 pixels left of the mouse";
  Release(135);
  EXPECT_FALSE(slider->IsDragging());
  EXPECT_EQ(parent.Take(), (std::vector<Message>{Moving(66), Moved(66)}));
}

TEST_F(BitmapSliderTest, AGrabFarFromTheThumbMakesItJump) {
  Press(150);
  // (150 - 10) * 100 / 180 = 77.8, cut to 77.
  EXPECT_EQ(slider->GetPos(), 77);
  Release(150);
  EXPECT_EQ(parent.Take(), (std::vector<Message>{Moving(77), Moved(77)}));
}

TEST_F(BitmapSliderTest, DraggingPastTheEndStopsAtTheMaximumAndPostsNoMore) {
  Press(100);
  Move(250);
  Move(300);
  // Still beyond the last centre at 190, so the position stays 100. Moving is posted when the
  // position changes, which here happens once.
  Move(195);
  Release(400); // released outside: the slider holds the mouse
  EXPECT_EQ(slider->GetPos(), 100);
  EXPECT_EQ(parent.Take(), (std::vector<Message>{Moving(100), Moved(100)}));
}

TEST_F(BitmapSliderTest, KeysMoveThePositionAndAlwaysPostMoved) {
  struct Case {
    int start;
    int page;
    Qt::Key key;
    int expected;
  };
  // The table covers stops at both ends and keys that change nothing, such as Home at 0, which
  // still post Moved. Keys post no Moving.
  const Case cases[] = {
      {50, 20, Qt::Key_PageUp, 30},  {50, 20, Qt::Key_PageDown, 70}, {10, 20, Qt::Key_PageUp, 0},
      {50, 1, Qt::Key_PageDown, 51}, {50, 20, Qt::Key_End, 100},     {50, 20, Qt::Key_Home, 0},
      {0, 20, Qt::Key_Home, 0},      {50, 20, Qt::Key_Left, 49},     {50, 20, Qt::Key_Up, 49},
      {50, 20, Qt::Key_Right, 51},   {50, 20, Qt::Key_Down, 51},     {100, 20, Qt::Key_Down, 100},
  };
  for (const Case& c : cases) {
    slider->SetPos(c.start);
    slider->SetPageSize(c.page);
    QTest::keyClick(slider, c.key);
    EXPECT_EQ(slider->GetPos(), c.expected) << c.start << " key " << c.key;
    EXPECT_EQ(parent.Take(), (std::vector<Message>{Moved(c.expected)})) << c.key;
  }
  QTest::keyClick(slider, Qt::Key_A);
  EXPECT_TRUE(parent.Take().empty()) << "other keys are not the slider's";
  // SetPageSize returns the size it replaces, here 20 from the last case.
  EXPECT_EQ(slider->SetPageSize(7), 20);
}

TEST_F(BitmapSliderTest, SetPosClampsToTheRange) {
  slider->SetPos(250);
  EXPECT_EQ(slider->GetPos(), 100);
  slider->SetPos(-3);
  EXPECT_EQ(slider->GetPos(), 0);
  EXPECT_TRUE(parent.Take().empty());
}

TEST_F(BitmapSliderTest, ADisabledSliderIgnoresTheMouseAndDisablingEndsADrag) {
  // This jump to 77 is the position that the disabled slider must keep.
  Press(150);
  slider->Enable(FALSE);
  EXPECT_FALSE(slider->IsDragging());
  parent.Take();
  Press(20);
  Release(20);
  QTest::keyClick(slider, Qt::Key_Home);
  EXPECT_EQ(slider->GetPos(), 77);
  EXPECT_TRUE(parent.Take().empty());
}

TEST_F(BitmapSliderTest, BitmapFilesLoadOrFail) {
  QTemporaryDir dir;
  const QString channel = dir.filePath("channel.bmp"), bad = dir.filePath("bad.bmp");
  ASSERT_TRUE(Solid(120, 10, kSliderNormal).save(channel));
  // A file that exists but cannot be decoded must fail just like a missing one, even when the
  // first path is good.
  QFile file(bad);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a bitmap");
  file.close();

  EXPECT_TRUE(slider->SetBitmapChannel(channel));
  // 120 less the 20 pixel thumb is a track of 100 starting at 10.
  EXPECT_EQ(slider->Pos2Pixel(100), 110) << "the channel is 120 wide now";
  EXPECT_FALSE(slider->SetBitmapChannel(channel, bad));
  EXPECT_FALSE(slider->SetBitmapChannel(dir.filePath("missing.bmp")));
  EXPECT_TRUE(slider->SetBitmapChannel(QString())) << "an empty path removes the channel";
}

TEST_F(BitmapSliderTest, FitToChannelTakesTheChannelsThickness) {
  slider->SetFitToChannel(TRUE);
  slider->resize(300, 40);
  ASSERT_TRUE(slider->SetBitmapChannel(Solid(100, 12, kSliderNormal), {}, {}));
  // The thickness comes from the bitmap and the length stays 300, so the last thumb centre is 300
  // - 10 = 290.
  EXPECT_EQ(slider->size(), QSize(300, 12));
  EXPECT_EQ(slider->Pos2Pixel(100), 290) << "the channel runs the slider's length";
}

TEST_F(BitmapSliderTest, PaintsTheChannelSplitAtTheThumbAndTheThumbThroughItsMask) {
  const QImage shot = slider->grab().toImage();
  SaveShot(parent.grab().toImage(), "slider");
  EXPECT_EQ(shot.pixelColor(40, 10), kActive) << "before the thumb";
  EXPECT_EQ(shot.pixelColor(160, 10), kSliderNormal) << "after the thumb";
  EXPECT_EQ(shot.pixelColor(100, 10), kThumb) << "the thumb at the centre";
  // The thumb covers x 90 to 109 and the channel changes colour at its centre, 100. Its two
  // see-through corners therefore show different halves.
  EXPECT_EQ(shot.pixelColor(91, 1), kActive) << "the thumb's transparent corner";
  EXPECT_EQ(shot.pixelColor(109, 1), kSliderNormal);

  Press(100);
  EXPECT_EQ(slider->grab().toImage().pixelColor(100, 10), QColor(Qt::darkRed))
      << "the active thumb while dragging";
  Release(100);
}

TEST_F(BitmapSliderTest, ATransparentChannelShowsTheParentThrough) {
  QImage channel = Solid(200, 20, kSliderNormal), active = Solid(200, 20, kActive);
  for (QImage* image : {&channel, &active})
    QPainter(image).fillRect(0, 0, 200, 5, kKey);
  // The top five rows carry the key colour and should let the white parent through, so the parent
  // is grabbed and the slider's offset of 10 added to each point.
  ASSERT_TRUE(slider->SetBitmapChannel(channel, active, {}, TRUE, RGB(255, 0, 255)));
  const QImage shot = parent.grab().toImage();
  SaveShot(shot, "slider-transparent");
  EXPECT_EQ(shot.pixelColor(10 + 40, 10 + 2), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(10 + 160, 10 + 2), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(10 + 40, 10 + 10), kActive);
  EXPECT_EQ(shot.pixelColor(10 + 160, 10 + 10), kSliderNormal);
}

TEST(BitmapSliderMask, TheColourOfAPixelCanBeTheTransparentOne) {
  QImage image = Thumb();
  // The image is changed too: where the mask is white the pixel is cleared to 0, elsewhere it
  // keeps its colour.
  const QImage mask = MakeTransparencyMask(&image, kColorFromPixel, 0, 0);
  EXPECT_EQ(mask.pixel(0, 0), 0xFFFFFFFFu) << "magenta is transparent";
  EXPECT_EQ(mask.pixel(10, 10), 0u);
  EXPECT_EQ(image.pixel(0, 0), 0u) << "cleared in the image";
  EXPECT_EQ(QColor(image.pixel(10, 10)), kThumb);
  // An explicit colour needs no pixel to read from; here the disc is the transparent part.
  QImage red = Thumb();
  EXPECT_EQ(MakeTransparencyMask(&red, RGB(220, 40, 40)).pixel(10, 10), 0xFFFFFFFFu);
}

TEST(BitmapSliderVertical, TheTrackRunsDownAndTheThumbStandsAtTheLeftMargin) {
  RecordingParent parent;
  auto* slider = new CBitmapSlider(&parent);
  slider->setGeometry(0, 0, 20, 120);
  slider->SetVertical(TRUE);
  slider->SetBitmapChannel(Solid(20, 120, kSliderNormal), Solid(20, 120, kActive), {});
  slider->SetBitmapThumb(Solid(20, 10, kThumb), {}, {});
  slider->SetPos(50);
  // The track is 120 - 10 = 110 long from y = 5, so 50 lands at 5 + 55 = 60 with the default range
  // of 0 to 100. The press at 100 gives 95 * 100 / 110 = 86.
  EXPECT_EQ(slider->Pos2Pixel(50), 60);
  parent.show();
  const QImage shot = slider->grab().toImage();
  EXPECT_EQ(shot.pixelColor(10, 30), kActive);
  EXPECT_EQ(shot.pixelColor(10, 60), kThumb);
  EXPECT_EQ(shot.pixelColor(10, 90), kSliderNormal);
  QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(10, 100));
  EXPECT_EQ(slider->GetPos(), 86);
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(10, 100));
}

} // namespace
