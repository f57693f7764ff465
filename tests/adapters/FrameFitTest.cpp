// A decoded picture is fitted to the window's size on the decoding thread only when it shrinks,
// keeping the aspect when the window does, and each target pixel takes the source pixel under its
// centre.
#include "adapters/FrameFit.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameFitTest, OnlyAShrinkIsFittedAndTheAspectIsKeptWhenAsked) {
  struct Case {
    QSize part, shown;
    bool keepAspect;
    QSize fit;
  };
  const Case cases[] = {
      {{352, 288}, {318, 165}, false, {318, 165}}, // a cell of the 36 split
      {{352, 288}, {318, 165}, true, {201, 165}},
      {{640, 360}, {478, 255}, false, {478, 255}}, // 720p at half size in a cell of 16
      {{352, 288}, {352, 288}, false, {}},         // the size shown: as it is
      {{352, 288}, {400, 165}, false, {}},         // wider than the picture: the window scales
      {{352, 288}, {1900, 1000}, true, {}},
      {{352, 288}, {}, false, {}}, // size unknown
      {{}, {318, 165}, false, {}},
      {{100, 80}, {50, 40}, true, {50, 40}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FittedFrameSize(c.part, c.shown, c.keepAspect), c.fit)
        << c.part.width() << "x" << c.part.height() << " into " << c.shown.width() << "x"
        << c.shown.height() << (c.keepAspect ? " keeping the aspect" : "");
}

TEST(FrameFitTest, EachPixelTakesTheSourcePixelUnderItsCentre) {
  // Column x, row y holds the value 1000 * y + x.
  QImage from(40, 30, QImage::Format_RGB32);
  for (int y = 0; y < from.height(); ++y)
    for (int x = 0; x < from.width(); ++x)
      reinterpret_cast<quint32*>(from.scanLine(y))[x] = quint32(1000 * y + x);
  const auto at = [](const QImage& image, int x, int y) {
    return reinterpret_cast<const quint32*>(image.constScanLine(y))[x];
  };

  QImage half(20, 15, QImage::Format_RGB32);
  ScaleNearest(from, from.rect(), half);
  EXPECT_EQ(at(half, 0, 0), 1000u * 1 + 1);
  EXPECT_EQ(at(half, 19, 14), 1000u * 29 + 39);
  EXPECT_EQ(at(half, 7, 3), 1000u * 7 + 15);

  QImage part(5, 5, QImage::Format_RGB32);
  ScaleNearest(from, QRect(10, 20, 10, 10), part); // a zoomed part, halved
  EXPECT_EQ(at(part, 0, 0), 1000u * 21 + 11);
  EXPECT_EQ(at(part, 4, 4), 1000u * 29 + 19);

  part.fill(Qt::black);
  const quint32 black = at(part, 0, 0);
  ScaleNearest(from, QRect(35, 25, 10, 10), part); // reaches past the picture: nothing drawn
  EXPECT_EQ(at(part, 0, 0), black);
}

} // namespace
