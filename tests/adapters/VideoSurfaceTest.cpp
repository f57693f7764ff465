// A surface shows a burst of frames whole, up to its queue, and never falls further behind.
#include "adapters/VideoSurface.h"

#include <gtest/gtest.h>

namespace {

// Numbers small frames by their red value, so that a frame taken from the surface tells which one
// it is. The test overfills the queue, then empties it, counting the repaint requests on the way.
QImage Frame(int n) {
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(QColor(n, 0, 0));
  return image;
}

int Number(const QImage& image) { return qRed(image.pixel(0, 0)); }

TEST(VideoSurfaceTest, ABurstIsShownInOrderAndTheOldestBeyondTheQueueIsDropped) {
  VideoSurface surface;
  int updates = 0;
  surface.SetUpdateCallback([&] { ++updates; });
  for (int n = 1; n <= 5; ++n)
    surface.Present(Frame(n));
  EXPECT_EQ(updates, 1) << "one repaint asked while one is pending";
  EXPECT_EQ(surface.FrameCount(), 5u);
  // Three frames fit, so 1 and 2 of the five are gone and 3 is the next to be taken.
  EXPECT_EQ(surface.DroppedCount(), 2u);
  EXPECT_EQ(Number(surface.LastFrame()), 5);

  bool fresh = false;
  for (int n = 3; n <= 5; ++n) {
    EXPECT_EQ(Number(surface.TakeFrame(&fresh)), n);
    EXPECT_TRUE(fresh);
  }
  // One request came from the burst, then one each after taking 3 and 4; taking 5 left nothing
  // waiting.
  EXPECT_EQ(updates, 3) << "asked again after each take that left frames waiting";
  EXPECT_EQ(Number(surface.TakeFrame(&fresh)), 5) << "a repaint with nothing new";
  EXPECT_FALSE(fresh);
  surface.Present(Frame(6));
  EXPECT_EQ(updates, 4);
}

} // namespace
