// The gradient push button: the shades of its face, its frame pens, and how hover and focus
// show on the button with real mouse and focus changes.
#include "widgets_aux/GradientPushButton.h"
#include "widgets/PaintHelpers.h"
#include "widgets/WidgetTestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

// Each channel is 255 minus a fraction of i, rounded down. Red and green lose i / 3, or i / 4
// under hover. Blue loses i / 5 when idle or hovered, i / 4 when pressed and i / 3 when both. For
// i = 30 idle that is 255 - 10 = 245 and 255 - 6 = 249.
TEST(GradientRules, Shades) {
  const struct {
    int i;
    bool hover, pressed;
    COLORREF shade;
  } cases[] = {
      {0, false, false, RGB(255, 255, 255)}, {63, false, false, RGB(234, 234, 243)},
      {63, true, false, RGB(240, 240, 243)}, {63, false, true, RGB(234, 234, 240)},
      {63, true, true, RGB(240, 240, 234)},  {30, false, false, RGB(245, 245, 249)},
      {12, true, true, RGB(252, 252, 251)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GradientShade(c.i, c.hover, c.pressed), c.shade) << c.i << c.hover << c.pressed;
}

TEST(GradientRules, RowShadesNeverPassTheLast) {
  const struct {
    // The shade is y * 63 / height, rounded down and held at 63: row 10 of 20 gives 31, and row 21
    // would give 66. A height of 0 gives shade 0 instead of a division by zero.
    int y, height, shade;
  } cases[] = {{0, 20, 0}, {10, 20, 31}, {19, 20, 59}, {21, 20, 63}, {100, 20, 63}, {5, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(GradientRowShade(c.y, c.height), c.shade) << c.y << "/" << c.height;
}

TEST(GradientRules, FramePens) {
  const FrameEdgePens hover = GradientFramePens(true, true);
  EXPECT_EQ(hover.left, RGB(250, 196, 88));
  EXPECT_EQ(hover.bottom, RGB(229, 151, 0));
  // The pens are orange even with neither hover nor focus. Whether a frame is drawn at all is
  // decided in the painting, as the last checks of the fixture tests show.
  EXPECT_EQ(GradientFramePens(false, false).top, RGB(252, 210, 121)) << "not focused: orange";
  const FrameEdgePens focus = GradientFramePens(false, true);
  EXPECT_EQ(focus.left, RGB(153, 198, 252));
  EXPECT_EQ(focus.right, RGB(162, 189, 252));
  EXPECT_EQ(focus.top, RGB(162, 201, 255));
}

class GradientButtonFixture : public testing::Test {
protected:
  void SetUp() override {
    window.resize(240, 80);
    button = new CGradientPushButton("&Apply", &window);
    button->setGeometry(10, 10, 100, 30);
    // The second button exists to take the focus away from the one under test.
    other = new CGradientPushButton("Cancel", &window);
    other->setGeometry(120, 10, 100, 30);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  QImage Shot() { return button->grab().toImage(); }

  QWidget window;
  CGradientPushButton* button = nullptr;
  CGradientPushButton* other = nullptr;
};

TEST_F(GradientButtonFixture, FaceOutlineAndText) {
  other->setFocus();
  const QImage image = Shot();
  SaveShot(image, "gradient-button-plain");
  EXPECT_EQ(image.pixelColor(50, 0), QColor(Qt::black)) << "the outline";
  // Row 2 of 26 gives shade 2 * 63 / 26 = 4, which is RGB(254, 254, 255).
  EXPECT_EQ(image.pixelColor(5, 2),
            ColorRefToQColor(GradientShade(GradientRowShade(2, 26), false, false)))
      << "shades count from the button's top";
  const QColor low = image.pixelColor(5, 27);
  EXPECT_LT(low.red(), 240);
  EXPECT_GT(low.blue(), low.red()) << "blue towards the bottom";
}

TEST_F(GradientButtonFixture, FocusShowsTheBlueFrameHoverTheOrange) {
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(50, 15));
  // The click leaves the button both focused and hovered, and hover would win. The leave event
  // takes hover away so that the focus pens can be seen.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(button, &leave);
  ASSERT_TRUE(button->hasFocus());
  QImage image = Shot();
  SaveShot(image, "gradient-button-focus");
  // The frame lies three pixels inside the 100 x 30 button, so its edges are at x = 3 and x = 96
  // and its bottom at y = 26.
  EXPECT_EQ(image.pixelColor(3, 15), QColor(153, 198, 252)) << "left edge, focus pen";
  EXPECT_EQ(image.pixelColor(50, 26), QColor(162, 201, 255)) << "bottom edge";

  // The button still has the focus here, so the orange pixels show that hover outranks it.
  HoverAt(button, QPoint(50, 15));
  EXPECT_TRUE(button->IsHover());
  image = Shot();
  SaveShot(image, "gradient-button-hover");
  EXPECT_EQ(image.pixelColor(3, 15), QColor(250, 196, 88));
  EXPECT_EQ(image.pixelColor(50, 26), QColor(229, 151, 0));
  EXPECT_EQ(image.pixelColor(96, 15), QColor(251, 202, 106)) << "right edge";

  QCoreApplication::sendEvent(button, &leave);
  EXPECT_FALSE(button->IsHover());
  other->setFocus();
  image = Shot();
  EXPECT_NE(image.pixelColor(3, 15), QColor(153, 198, 252)) << "no frame without focus or hover";
  EXPECT_NE(image.pixelColor(3, 15), QColor(250, 196, 88));
}
