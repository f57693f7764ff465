// The drag feedback window: a top-most, frameless, disabled tool window that never takes the
// focus, placed by its screen rectangle, and its two faces.
#include "widgets_aux/TLHDragWnd.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets_aux/SysColors.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

// Reads the window's flags and state, then shows it beside a focused line edit to see that the
// focus stays there, and last paints the layered face straight into an image. The flags are read
// without showing the window. Create has to succeed before Show, since it sets the rectangle.
TEST(DragWindow, FlagsMakeItAPassiveTopMostToolWindow) {
  CTLHDragWnd drag;
  const Qt::WindowFlags flags = drag.windowFlags();
  EXPECT_EQ(drag.windowType(), Qt::ToolTip) << "never activated, kept off the task bar";
  const struct {
    Qt::WindowType flag;
    const char* name;
  } wanted[] = {{Qt::FramelessWindowHint, "no frame"},
                {Qt::WindowStaysOnTopHint, "top-most"},
                {Qt::WindowDoesNotAcceptFocus, "no focus"},
                {Qt::WindowTransparentForInput, "no mouse"}};
  for (const auto& w : wanted)
    EXPECT_TRUE(flags.testFlag(w.flag)) << w.name;
  EXPECT_TRUE(drag.testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_FALSE(drag.isEnabled());
  EXPECT_FALSE(drag.parentWidget());
  EXPECT_FALSE(CTLHDragWnd::LoadLayeredFunctions()) << "the offscreen platform composes nothing";
  EXPECT_FALSE(drag.IsLayered());
}

TEST(DragWindow, ShowsAndHidesAtItsRectangleWithoutTakingTheFocus) {
  QLineEdit owner;
  owner.show();
  owner.activateWindow();
  owner.setFocus();
  // The line edit must really hold the activation first, or the focus checks further down would
  // prove nothing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
  CTLHDragWnd drag;
  // The arguments are left, top, right and bottom, not a size: 220 - 100 by 90 - 50 gives 120 x
  // 40.
  ASSERT_TRUE(drag.Create(100, 50, 220, 90));
  EXPECT_EQ(drag.geometry(), QRect(100, 50, 120, 40));
  EXPECT_EQ(drag.Show(), 1);
  EXPECT_TRUE(drag.isVisible());
  // Lets a pending change of activation arrive before the focus is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &owner);
  EXPECT_TRUE(owner.hasFocus());
  const QImage image = drag.grab().toImage();
  SaveShot(image, "drag-window");
  // Opposite corners are sampled because the frame is light at the top left and dark at the bottom
  // right; (60, 20) is the plain middle.
  EXPECT_EQ(image.pixel(0, 0), GetSysColor(COLOR_BTNHIGHLIGHT).rgb());
  EXPECT_EQ(image.pixel(119, 39), GetSysColor(COLOR_BTNSHADOW).rgb());
  EXPECT_EQ(image.pixel(60, 20), GetSysColor(COLOR_BTNFACE).rgb());
  EXPECT_EQ(drag.Hide(), 1);
  EXPECT_FALSE(drag.isVisible());
  // The right edge 5 lies left of the left edge 10, and such a rectangle is refused.
  EXPECT_FALSE(drag.Create(10, 10, 5, 20));
}

TEST(DragWindow, TheLayeredFaceIsTheShadowColourWithoutAFrame) {
  // A new QImage of this kind has undefined pixels, so the colours checked can only come from
  // PaintFace.
  QImage image(40, 20, QImage::Format_RGB32);
  QPainter p(&image);
  CTLHDragWnd::PaintFace(&p, image.rect(), true);
  EXPECT_EQ(image.pixel(0, 0), GetSysColor(COLOR_BTNSHADOW).rgb());
  EXPECT_EQ(image.pixel(20, 10), GetSysColor(COLOR_BTNSHADOW).rgb());
}
