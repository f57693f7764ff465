// The bitmap button's choice of bitmap by state, shown with real mouse events, and the animated
// label's scrolling on a clock of the test's own.
#include "widgets/BitmapBtn.h"
#include "widgets/AnimatedLabel.h"

#include "support/FakeClock.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

using Image = BitmapBtnImage;

QImage solid(QSize size, QColor colour) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

// One distinct colour for each state and one for the parent, so a single pixel tells which bitmap
// was drawn, or that none was.
const QColor kNormal(Qt::red), kOver(Qt::green), kDown(Qt::blue), kDisabled(Qt::gray);
const QColor kParent(30, 30, 30);

} // namespace

TEST(BitmapBtnImageTable, StateChoosesTheBitmap) {
  struct Row {
    BOOL toggle, checked, hover, pressed, disabled;
    Image shown;
  };
  // For a push button the order of the questions is pressed, hover, checked, disabled, and the
  // first that holds decides. The rows with two or more states set pin that order down; a toggle
  // button asks about checked alone.
  const Row rows[] = {
      // push button
      {0, 0, 0, 0, 0, Image::Normal},
      {0, 0, 1, 0, 0, Image::Over},
      {0, 0, 0, 1, 0, Image::Down},
      {0, 0, 1, 1, 0, Image::Down},
      {0, 0, 0, 0, 1, Image::Disabled},
      {0, 0, 1, 0, 1, Image::Over}, // hover is asked before disabled
      {0, 1, 0, 0, 0, Image::Down}, // checked
      {0, 1, 1, 0, 0, Image::Over}, // checked, but hovered
      {0, 1, 1, 1, 0, Image::Down}, // checked, hovered and pressed
      {0, 1, 0, 0, 1, Image::Down}, // checked wins over disabled
      // toggle button: only down when checked, normal otherwise
      {1, 0, 1, 1, 0, Image::Normal},
      {1, 0, 0, 0, 1, Image::Normal},
      {1, 1, 1, 0, 0, Image::Down},
      {1, 1, 0, 0, 1, Image::Down},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ChooseBitmapBtnImage(r.toggle, r.checked, r.hover, r.pressed, r.disabled), r.shown)
        << "toggle " << r.toggle << " checked " << r.checked << " hover " << r.hover << " pressed "
        << r.pressed << " disabled " << r.disabled;
}

class BitmapBtnTest : public testing::Test {
protected:
  void SetUp() override {
    parent_.resize(200, 100);
    parent_.setAutoFillBackground(true);
    QPalette p = parent_.palette();
    p.setColor(QPalette::Window, kParent);
    parent_.setPalette(p);
    button_ = new CBitmapBtn(&parent_);
    button_->setGeometry(20, 20, 60, 30);
    button_->SetBitmaps(solid({60, 30}, kNormal), solid({60, 30}, kOver), solid({60, 30}, kDown),
                        solid({60, 30}, kDisabled));
    // Parks the cursor off the button, which covers x 20 to 79 and y 20 to 49, so that no hover is
    // set when the window appears.
    QCursor::setPos(parent_.mapToGlobal(QPoint(190, 90)));
    parent_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent_));
  }

  // The centre of the button, taken from the parent's picture so that a button which draws nothing
  // shows the parent's colour.
  QColor face() { return parent_.grab().toImage().pixelColor(50, 35); }

  QWidget parent_;
  CBitmapBtn* button_ = nullptr;
};

TEST_F(BitmapBtnTest, ShowsTheBitmapOfItsStateUnderTheMouse) {
  EXPECT_EQ(face(), kNormal);
  QTest::mouseMove(button_, QPoint(10, 10));
  EXPECT_TRUE(button_->IsHover());
  EXPECT_EQ(face(), kOver);
  QTest::mousePress(button_, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(face(), kDown);
  QTest::mouseRelease(button_, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(face(), kOver);
  // Moving onto the parent is what makes the button leave its hover state.
  QTest::mouseMove(&parent_, QPoint(150, 80));
  EXPECT_FALSE(button_->IsHover());
  EXPECT_EQ(face(), kNormal);

  button_->setEnabled(false);
  EXPECT_EQ(face(), kDisabled);
  button_->setEnabled(true);

  button_->SetChecked(TRUE);
  EXPECT_EQ(face(), kDown);
  // From here the mouse stays on the button, so the toggle checks that follow run with hover set.
  QTest::mouseMove(button_, QPoint(10, 10));
  EXPECT_EQ(face(), kOver) << "a checked push button shows hover while the mouse is on it";

  button_->SetToggle(TRUE);
  EXPECT_EQ(face(), kDown) << "a toggle button never shows hover";
  button_->SetChecked(FALSE);
  EXPECT_EQ(face(), kNormal);
}

TEST_F(BitmapBtnTest, APressDraggedOutAndBackShowsNoHover) {
  QTest::mouseMove(button_, QPoint(10, 10));
  QTest::mousePress(button_, Qt::LeftButton, {}, QPoint(10, 10));
  // The button is 60 wide, so x = 150 is outside; the press keeps the mouse events coming to it.
  QTest::mouseMove(button_, QPoint(150, 10)); // still held, off the button
  EXPECT_FALSE(button_->IsHover());
  QTest::mouseMove(button_, QPoint(10, 10));
  EXPECT_FALSE(button_->IsHover()) << "with the button held, coming back does not hover";
  QTest::mouseRelease(button_, Qt::LeftButton, {}, QPoint(10, 10));
}

// There is no fallback to the normal bitmap: a disabled button without a disabled one draws
// nothing.
TEST_F(BitmapBtnTest, AStateWithoutBitmapLeavesTheParentShowing) {
  button_->SetBitmaps(solid({60, 30}, kNormal), QImage(), QImage(), QImage());
  button_->setEnabled(false);
  EXPECT_EQ(face(), kParent);
}

TEST_F(BitmapBtnTest, TheToolTipShowsOnlyOnceItHasATextAndIsActive) {
  EXPECT_FALSE(button_->IsTooltipActive());
  button_->ActivateTooltip(TRUE);
  EXPECT_FALSE(button_->IsTooltipActive()) << "no tool yet";
  // Giving the text is enough to make the tip active, with no further call to ActivateTooltip.
  button_->SetTooltipText("Up");
  EXPECT_TRUE(button_->IsTooltipActive());
  EXPECT_EQ(button_->toolTip(), "Up");
  button_->ActivateTooltip(FALSE);
  // The event is reported as handled while no tip appears, although the text is still set.
  QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button_->mapToGlobal(QPoint(5, 5)));
  EXPECT_TRUE(QApplication::sendEvent(button_, &help));
  EXPECT_FALSE(QToolTip::isVisible());
}

// A character is counted as half the width of a W, so a label ten W wide shows 20. The clock is
// declared first and so outlives the label whose timer runs on it.
class AnimatedLabelTest : public testing::Test {
protected:
  void SetUp() override {
    label_.SetTextColor(RGB(255, 255, 255));
    widthOfW_ = label_.fontMetrics().horizontalAdvance('W');
    // A zero width would make the label zero wide and the 20 characters assumed below wrong.
    ASSERT_GT(widthOfW_, 0);
    label_.resize(10 * widthOfW_, 20); // shows 20 characters
  }

  FakeClock clock_;
  CAnimatedLabel label_;
  int widthOfW_ = 0;
};

TEST_F(AnimatedLabelTest, ScrollsOnlyATextLongerThanItShows) {
  EXPECT_EQ(AnimatedLabelVisibleChars(100, 10), 20);
  // A font that reports no width yields 0 instead of a division by zero.
  EXPECT_EQ(AnimatedLabelVisibleChars(100, 0), 0);

  // Twenty characters fit exactly and stay still; the twenty-first starts the timer.
  label_.SetText(QString(20, 'a'));
  EXPECT_EQ(label_.VisibleChars(), 20);
  EXPECT_FALSE(label_.IsScrolling());
  EXPECT_EQ(clock_.RunningTimers(), 0u);

  label_.SetText(QString(21, 'a'));
  EXPECT_TRUE(label_.IsScrolling());
  EXPECT_EQ(clock_.RunningTimers(), 1u);

  label_.SetText("short");
  EXPECT_FALSE(label_.IsScrolling());
  EXPECT_EQ(clock_.RunningTimers(), 0u) << "the timer stops with the scrolling";
}

TEST_F(AnimatedLabelTest, TheScrollPositionRunsThroughTheTextAndStartsAgain) {
  label_.resize(1, 20); // shows nothing whole: any text scrolls
  label_.SetText("abcde");
  ASSERT_TRUE(label_.IsScrolling());
  QList<int> positions;
  // Five characters give six positions, 0 to 5, because the position also stands once at the
  // text's end before it returns to 0.
  for (int i = 0; i < 7; ++i) {
    positions.append(label_.ScrollPosition());
    clock_.Advance(CAnimatedLabel::kScrollPeriodMs);
  }
  EXPECT_EQ(positions, (QList<int>{0, 1, 2, 3, 4, 5, 0}));

  // The loop's last step left the position at 1, so two more periods bring it to 3 and the reset
  // by the new font can be seen.
  clock_.Advance(2 * CAnimatedLabel::kScrollPeriodMs);
  ASSERT_GT(label_.ScrollPosition(), 0);
  label_.SetLabelFont(QFont("Arial", 20));
  EXPECT_EQ(label_.ScrollPosition(), 0) << "a new font starts the scroll again";
  EXPECT_EQ(label_.LabelFont().pointSize(), 20);
}

TEST_F(AnimatedLabelTest, PaintsItsStoredTextOverItsBackground) {
  label_.SetBackground(solid(label_.size(), Qt::darkBlue));
  label_.SetText("Zoom");
  EXPECT_EQ(label_.text(), "Zoom");
  // The order matters: text() still holds the string before this grab and is empty after it, while
  // GetText reads the label's own copy.
  const QImage picture = label_.grab().toImage();
  EXPECT_TRUE(label_.text().isEmpty()) << "painting empties the window text";
  EXPECT_EQ(label_.GetText(), "Zoom");
  EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::darkBlue));
  // Dark blue lies far below the threshold, so just the white letters count; a low minimum leaves
  // room for different fonts.
  int ink = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      ink += picture.pixelColor(x, y).lightness() > 200 ? 1 : 0;
  EXPECT_GT(ink, 10) << "the white text is drawn";
}
