/*
 * Exercises a button that paints one quarter of a four-frame image strip, by sending simulated
 * mouse input to a real widget and reading the painted pixels back. The fixture writes a strip
 * whose frames are four solid colours, so one sampled pixel tells which state the button was drawn
 * in. A test starts from a fresh panel that is already shown, with one child button and the mouse
 * elsewhere. It samples the button alone, or the whole panel where the parent's colour must come
 * through. The later tests look for letters or regions instead of frames.
 */
#include "SkinFixture.h"

#include "widgets/PngButton.h"
#include "widgets/SkinPalette.h"

#include <QCursor>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

// Indexed by frame number: 0 is normal, 1 hover, 2 pressed or checked, 3 disabled.
const QColor kFrameColours[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
const QColor kParentColour(40, 40, 40);

// A strip of four solid frames, one colour each, written into the test's skin.
QString writeStrip(const QString& dir, int width, int height) {
  // The frame width is rounded down: a strip 402 wide has frames of 100, and columns 400 and 401
  // stay magenta.
  QImage strip(width, height, QImage::Format_ARGB32);
  strip.fill(Qt::magenta); // the columns past the fourth frame, never shown
  for (int f = 0; f < 4; ++f)
    for (int x = f * (width / 4); x < (f + 1) * (width / 4); ++x)
      for (int y = 0; y < height; ++y)
        strip.setPixelColor(x, y, kFrameColours[f]);
  // The width is part of the name, so strips of different widths can lie in one folder without
  // overwriting each other.
  const QString path = dir + QStringLiteral("/strip%1.png").arg(width);
  strip.save(path);
  return path;
}

class Panel : public QWidget {
public:
  Panel() {
    // The panel must paint its own background, or the pixels a button leaves free would not read
    // as kParentColour.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, kParentColour);
    setPalette(p);
    resize(300, 120);
  }
};

} // namespace

class PngButtonTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    strip_ = writeStrip(dir_.path(), 400, 30);
    button_ = new CPngButton(&panel_);
    // Moved before the image is set, so that a test can see SetImage change the size and keep the
    // position.
    button_->move(20, 10);
    button_->SetImage(strip_, FALSE);
    QCursor::setPos(panel_.mapToGlobal(QPoint(250, 100))); // the mouse starts away from it
    panel_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel_));
  }

  // Samples the middle of a 100 by 30 frame in the button's coordinates; shown() takes a point of
  // the panel instead.
  QColor face() { return button_->grab().toImage().pixelColor(50, 15); }
  QColor shown(QPoint at) { return panel_.grab().toImage().pixelColor(at); }

  QTemporaryDir dir_;
  QString strip_;
  Panel panel_;
  // Owned by panel_, its parent, which deletes it.
  CPngButton* button_ = nullptr;
};

TEST_F(PngButtonTest, TakesTheSizeOfOneFrame) {
  EXPECT_EQ(button_->size(), QSize(100, 30));
  EXPECT_EQ(button_->pos(), QPoint(20, 10)) << "it stays where it stood";

  CPngButton wide(&panel_);
  wide.SetImage(writeStrip(dir_.path(), 402, 30), FALSE);
  EXPECT_EQ(wide.FrameWidth(), 100);
  EXPECT_EQ(wide.size(), QSize(100, 30));
  wide.SetChecked(TRUE);
  const QImage picture = wide.grab().toImage();
  // Column 99 of frame 2 is strip column 299, the last blue one. Were the frame start computed as
  // 2 * 402 / 4 = 201, column 300 would show here, which is yellow.
  EXPECT_EQ(picture.pixelColor(99, 5), QColor(Qt::blue)) << "frame 2 starts at 200";

  CPngButton broken(&panel_);
  // Given a size first, so that the empty size below can only come from the failed load.
  broken.resize(50, 50);
  broken.SetImage(dir_.path() + "/none.png", FALSE);
  EXPECT_TRUE(broken.size().isEmpty()) << "an image that does not load leaves no button";
}

TEST_F(PngButtonTest, ShowsTheFrameOfItsStateDrivenByTheMouse) {
  EXPECT_EQ(face(), kFrameColours[0]) << "normal";

  QTest::mouseMove(button_, QPoint(50, 15));
  EXPECT_TRUE(button_->IsHover());
  EXPECT_EQ(face(), kFrameColours[1]) << "hover";

  QTest::mousePress(button_, Qt::LeftButton, {}, QPoint(50, 15));
  EXPECT_EQ(face(), kFrameColours[2]) << "pressed";
  QTest::mouseRelease(button_, Qt::LeftButton, {}, QPoint(50, 15));
  EXPECT_EQ(face(), kFrameColours[1]) << "hover again after the release";

  QTest::mouseMove(&panel_, QPoint(250, 100));
  EXPECT_FALSE(button_->IsHover());
  EXPECT_EQ(face(), kFrameColours[0]) << "the mouse left";
}

TEST_F(PngButtonTest, StatePrecedenceIsDisabledThenPressedOrCheckedThenHover) {
  struct Case {
    bool enabled, checked, hover;
    int frame;
  };
  const Case cases[] = {
      {true, false, false, 0}, {true, false, true, 1},   {true, true, false, 2},
      {true, true, true, 2},   {false, false, false, 3}, {false, true, false, 3},
      {false, true, true, 3},
  };
  // The rows run on one button and its state carries over, so each round sets all three inputs
  // again.
  for (const Case& c : cases) {
    button_->setEnabled(c.enabled);
    button_->SetChecked(c.checked);
    // The cast gives both branches the common type QWidget*; CPngButton* and Panel* alone have
    // none.
    QTest::mouseMove(c.hover ? static_cast<QWidget*>(button_) : &panel_,
                     c.hover ? QPoint(50, 15) : QPoint(250, 100));
    EXPECT_EQ(face(), kFrameColours[c.frame])
        << "enabled " << c.enabled << " checked " << c.checked << " hover " << c.hover;
  }
}

TEST_F(PngButtonTest, CheckedShowsThePressedFrameAndABoldCaption) {
  EXPECT_EQ(button_->FontWeight(), 400);
  button_->SetChecked(TRUE);
  EXPECT_EQ(button_->FontWeight(), 700);
  EXPECT_EQ(face(), kFrameColours[2]);
  button_->SetChecked(FALSE);
  EXPECT_EQ(button_->FontWeight(), 400);
  EXPECT_EQ(face(), kFrameColours[0]);
}

TEST_F(PngButtonTest, AResizedButtonStretchesTheFrameToItsWidthAtTheImageHeight) {
  // The button now covers x 20 to 139 and y 10 to 49, while the frame is drawn 120 by 30. So (139,
  // 39) is its last painted pixel, and (80, 45) lies below it on the parent's colour.
  button_->setGeometry(20, 10, 120, 40);
  EXPECT_EQ(shown(QPoint(20 + 119, 10 + 29)), kFrameColours[0]) << "stretched to the width";
  EXPECT_EQ(shown(QPoint(20 + 60, 10 + 35)), kParentColour) << "the image's own height";
}

TEST_F(PngButtonTest, TransparentPartsShowTheParent) {
  QImage strip(40, 20, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  const QString path = dir_.path() + "/clear.png";
  strip.save(path);
  button_->SetImage(path, TRUE);
  // The frames are 40 / 4 = 10 wide and 20 high, so the point lies inside the button at (5, 5).
  EXPECT_EQ(shown(QPoint(25, 15)), kParentColour);
}

TEST_F(PngButtonTest, ADoubleClickCountsAsTwoClicks) {
  // What a window system delivers for a double click: press, release, double click, release.
  QSignalSpy clicks(button_, &QAbstractButton::clicked);
  const QPoint at(50, 15);
  QTest::mousePress(button_, Qt::LeftButton, {}, at);
  QTest::mouseRelease(button_, Qt::LeftButton, {}, at);
  // The double click arrives in place of a second press. The button has to take it as a press, or
  // the last release would end no click.
  QTest::mouseDClick(button_, Qt::LeftButton, {}, at);
  QTest::mouseRelease(button_, Qt::LeftButton, {}, at);
  EXPECT_EQ(clicks.count(), 2);
}

TEST_F(PngButtonTest, TheCaptionStandsAtTheCentreShiftedByItsOffsets) {
  // Returns the smallest rectangle around the bright letter pixels. The red face has no green or
  // blue, so asking for both above 200 finds the white letters alone. Without letters the box
  // stays empty.
  auto captionBox = [this](int dx, int dy) {
    button_->SetCaption(dx, dy, 1, QStringLiteral("OK"), RGB(255, 255, 255), 12, 0);
    const QImage picture = button_->grab().toImage();
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (picture.pixelColor(x, y).green() > 200 && picture.pixelColor(x, y).blue() > 200)
          box |= QRect(x, y, 1, 1);
    return box;
  };
  const QRect centred = captionBox(0, 0);
  ASSERT_FALSE(centred.isEmpty());
  EXPECT_NEAR(centred.center().x(), 50, 2);
  EXPECT_NEAR(centred.center().y(), 15, 3);
  // Moving the shifted box back by its offset must give the centred box exactly, so the letters
  // keep their shape and size as well.
  EXPECT_EQ(captionBox(0, 2).translated(0, -2), centred) << "two pixels below the centre";
  EXPECT_EQ(captionBox(10, 0).translated(-10, 0), centred);
  EXPECT_EQ(button_->Caption(), QStringLiteral("OK"));
}

TEST_F(PngButtonTest, ASecondToolTipChangesTheTextOfTheOneTool) {
  button_->SetToolTipText(QStringLiteral("first"));
  button_->SetToolTipText(QStringLiteral("second"));
  EXPECT_EQ(button_->toolTip(), QStringLiteral("second"));
  button_->SetToolTipText(QString());
  EXPECT_EQ(button_->toolTip(), QStringLiteral("second")) << "a null text changes nothing";
}

TEST_F(PngButtonTest, FrameRegionsCoverTheOpaquePixels) {
  QImage strip(8, 2, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  strip.setPixelColor(2, 0, Qt::red); // frame 1, column 0
  strip.setPixelColor(3, 1, Qt::red); // frame 1, column 1
  const QString path = dir_.path() + "/dots.png";
  strip.save(path);
  button_->SetImage(path, FALSE);
  // Frames are two columns wide, so strip pixels (2, 0) and (3, 1) become (0, 0) and (1, 1) of
  // frame 1. The region holds just these two pixels, not the square around them.
  EXPECT_EQ(button_->CreateRgnFromFrame(1), QRegion(0, 0, 1, 1) + QRegion(1, 1, 1, 1));
  EXPECT_TRUE(button_->CreateRgnFromFrame(0).isEmpty());
}

TEST_F(PngButtonTest, ACaptionThatWouldNotReadOnItsFaceIsWrittenLight) {
  const QColor light(SkinPalette::Text);
  const struct {
    QColor face;
    COLORREF caption;
    QColor painted;
  } cases[] = {
      {QColor(0x2c, 0x33, 0x3c), RGB(0, 0, 0), light},           // dark tab, dark caption
      {QColor(0xe3, 0xea, 0xf1), RGB(0, 0, 0), Qt::black},       // light tab keeps its caption
      {QColor(0x2c, 0x33, 0x3c), RGB(255, 255, 255), Qt::white}, // already readable
      {Qt::red, RGB(255, 255, 255), Qt::white},                  // light would read no better
  };
  for (const auto& c : cases) {
    QImage strip(160, 30, QImage::Format_ARGB32);
    strip.fill(c.face);
    const QString path = dir_.path() + "/face.png";
    strip.save(path);
    // The same path is written again in each round, so SetImage has to read the file anew to show
    // the new face.
    button_->SetImage(path, FALSE);
    button_->SetCaption(0, 0, 0, QStringLiteral("Group List"), c.caption, 15, 0);
    EXPECT_EQ(button_->CaptionColour(), c.painted) << c.face.name().toStdString();
    const QImage picture = button_->grab().toImage();
    // One exact match is enough: the edges of letters blend with the face, but a stroke's inside
    // has the pure colour.
    bool painted = false;
    for (int y = 0; y < picture.height() && !painted; ++y)
      for (int x = 0; x < picture.width() && !painted; ++x)
        painted = picture.pixelColor(x, y) == c.painted;
    EXPECT_TRUE(painted) << "letters in " << c.painted.name().toStdString();
  }
}
