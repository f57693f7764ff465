// The map view's geometry as tables: zoom levels, the picture's place, pins under zoom and scroll,
// the way back from a client point to picture pixels, wheel and pan clamps, the drag limits of a
// pin and its window size.
#include "emap/MapGeometry.h"

#include <gtest/gtest.h>

TEST(MapGeometryTest, LevelsScaleThePictureWithoutThirtyToFiftyPercent) {
  const int percent[] = {10, 20, 60, 80, 100, 120, 140, 160, 180, 200};
  for (int level = 1; level <= 10; ++level) {
    EXPECT_EQ(MapZoomPercent(level), percent[level - 1]) << level;
    EXPECT_EQ(MapDisplayedSize(QSize(1001, 555), level),
              QSize(1001 * percent[level - 1] / 100, 555 * percent[level - 1] / 100))
        << level;
  }
}

TEST(MapGeometryTest, APictureIsCentredWhereItFitsAndStartsAtZeroWhereItDoesNot) {
  struct Case {
    QSize client, displayed;
    QRect expected;
  } cases[] = {
      {{800, 600}, {400, 300}, {200, 150, 400, 300}},
      {{800, 600}, {401, 301}, {199, 149, 401, 301}}, // integer division
      {{800, 600}, {1600, 300}, {0, 150, 1600, 300}}, // wide: left 0, still centred vertically
      {{800, 600}, {1600, 1200}, {0, 0, 1600, 1200}},
      {{800, 600}, {800, 600}, {0, 0, 800, 600}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LayoutMapImage(c.client, c.displayed), c.expected) << c.displayed.width();
}

TEST(MapGeometryTest, PinsFollowTheLevelAndClientPointsMapBackToPicturePixels) {
  struct Case {
    int level;
    QPoint pin, pictureTopLeft, client;
  } cases[] = {
      {5, {88, 88}, {0, 0}, {88, 88}},    {1, {88, 88}, {0, 0}, {8, 8}}, // 8.8 truncated
      {3, {100, 50}, {10, 20}, {70, 50}},                                // 60 %
      {10, {33, 7}, {0, 0}, {66, 14}},    {7, {5, 5}, {100, 100}, {107, 107}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MapPinClientPos(c.pin, c.level, c.pictureTopLeft), c.client) << c.level;

  // A drop at (100, 100) on an unscrolled map at 100 % whose picture starts at 0,0: the pin's
  // corner lies 12 pixels up and left, at (88, 88).
  const QSize client(800, 600);
  EXPECT_EQ(MapClientToImage({88, 88}, {0, 0}, client, {0, 0, 1600, 1200}, 5), QPoint(88, 88));
  // Scrolled by (300, 40): the same client point lies further into the picture.
  EXPECT_EQ(MapClientToImage({88, 88}, {300, 40}, client, {0, 0, 1600, 1200}, 5), QPoint(388, 128));
  // A centred picture counts from its own corner; at 200 % a client pixel is half a picture one.
  EXPECT_EQ(MapClientToImage({300, 250}, {0, 0}, client, {200, 150, 400, 300}, 5),
            QPoint(100, 100));
  EXPECT_EQ(MapClientToImage({300, 250}, {0, 0}, client, {0, 0, 1000, 800}, 10), QPoint(150, 125));
  // Every level: a pin placed at its picture position maps back to it (within truncation).
  for (int level = 1; level <= 10; ++level) {
    const QRect picture = LayoutMapImage(client, MapDisplayedSize({1000, 700}, level));
    const QPoint shown = MapPinClientPos({400, 300}, level, picture.topLeft());
    const QPoint back = MapClientToImage(shown, {0, 0}, client, picture, level);
    EXPECT_LE((back - QPoint(400, 300)).manhattanLength(), 2 * 100 / MapZoomPercent(level) + 2)
        << level;
  }
}

TEST(MapGeometryTest, TheVisiblePictureIsTheClientWhereThePictureIsLarger) {
  const QSize client(800, 600);
  EXPECT_EQ(MapVisibleImageRect(client, {200, 150, 400, 300}), QRect(200, 150, 400, 300));
  EXPECT_EQ(MapVisibleImageRect(client, {0, 150, 1600, 300}), QRect(0, 150, 800, 300));
  EXPECT_EQ(MapVisibleImageRect(client, {0, 0, 1600, 1200}), QRect(0, 0, 800, 600));
}

TEST(MapGeometryTest, TheWheelStepsOneLevelWithinOneToTen) {
  struct Case {
    int level, delta, expected;
  } cases[] = {{5, 120, 6}, {5, -120, 4}, {10, 120, 10}, {1, -120, 1},
               {5, 240, 5}, {5, 60, 5},   {5, -121, 5},  {2, -120, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(MapWheelZoom(c.level, c.delta), c.expected) << c.level << " " << c.delta;
}

TEST(MapGeometryTest, PanningStaysInsideThePictureAndIgnoresAnAxisThatFits) {
  const QSize client(800, 600);
  struct Case {
    QPoint scroll, delta;
    QSize displayed;
    QPoint expected;
  } cases[] = {
      {{0, 0}, {0, 50}, {1600, 1200}, {0, 50}},         // purely vertical drag pans
      {{0, 0}, {-30, -30}, {1600, 1200}, {0, 0}},       // not before the start
      {{790, 590}, {50, 50}, {1600, 1200}, {800, 600}}, // not past the end
      {{0, 0}, {100, 100}, {1600, 400}, {100, 0}},      // a picture that fits vertically
      {{0, 0}, {100, 100}, {400, 300}, {0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MapPanScroll(c.scroll, c.delta, client, c.displayed), c.expected) << c.delta.x();
}

TEST(MapGeometryTest, APinIsDraggedOnlyOverTheVisiblePicture) {
  const QRect visible(0, 0, 800, 600);
  const QSize pin(192, 44); // a strip 96 wide: frames 32 wide
  struct Case {
    QPoint at;
    bool accepted;
  } cases[] = {{{0, 0}, true},     {{-1, 10}, false}, {{10, -1}, false}, {{767, 10}, true},
               {{768, 10}, false}, {{10, 555}, true}, {{10, 556}, false}};
  for (const Case& c : cases)
    EXPECT_EQ(MapPinDragAccepted(QRect(c.at, pin), visible, 32), c.accepted)
        << c.at.x() << "," << c.at.y();
}

TEST(MapGeometryTest, APinWindowIsAtLeast192WideWithItsLabelUnderTheIcon) {
  EXPECT_EQ(MapPinWindowSize({96, 32}), QSize(192, 44));
  EXPECT_EQ(MapPinWindowSize({900, 40}), QSize(300, 52));
  EXPECT_EQ(MapPinWindowSize({0, 0}), QSize(192, 12));
}
