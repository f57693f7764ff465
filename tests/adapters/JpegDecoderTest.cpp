// Frames decode straight into 32-bit pixels, at the scale that still covers the size shown, into
// buffers that are reused; malformed or oversized pictures are refused without a crash.
#include "adapters/JpegDecoder.h"
#include "adapters/FrameBufferPool.h"
#include "adapters/FrameFit.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Four colour quarters, so that a picture decoded at any scale keeps them apart.
QByteArray Quarters(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  const int w = size.width() / 2, h = size.height() / 2;
  painter.fillRect(0, 0, w, h, QColor(250, 0, 0));
  painter.fillRect(w, 0, size.width() - w, h, QColor(0, 250, 0));
  painter.fillRect(0, h, w, size.height() - h, QColor(0, 0, 250));
  painter.fillRect(w, h, size.width() - w, size.height() - h, QColor(250, 250, 250));
  painter.end();
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 95);
  return jpeg;
}

// A picture whose every pixel differs from its neighbours, so that a fit that takes the wrong
// source pixel shows.
QByteArray Detailed(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * x + y) % 256, (y * 11) % 256));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  return jpeg;
}

bool Near(QRgb pixel, QColor expected) {
  return qAbs(qRed(pixel) - expected.red()) < 12 && qAbs(qGreen(pixel) - expected.green()) < 12 &&
         qAbs(qBlue(pixel) - expected.blue()) < 12 && qAlpha(pixel) == 255;
}

TEST(JpegDecoderTest, TheScaleIsTheSmallestThatStillCoversTheSizeShown) {
  struct Case {
    QSize picture, shown;
    int divisor;
  };
  const Case cases[] = {
      {{352, 288}, {318, 165}, 1}, // a sub stream in a cell of the 36 split
      {{352, 288}, {176, 144}, 2},
      {{352, 288}, {177, 144}, 1},
      {{1280, 720}, {478, 255}, 2}, // a main stream in a cell of the 16 split
      {{1280, 720}, {320, 180}, 4},
      {{1280, 720}, {321, 100}, 2},
      {{1280, 720}, {160, 90}, 8},
      {{1280, 720}, {10, 10}, 8},
      {{1280, 720}, {1920, 1080}, 1}, // larger than the picture: never more than the picture
      {{1281, 721}, {641, 361}, 2},   // libjpeg rounds a scaled size up
      {{1280, 720}, {}, 1},           // not known yet: the whole picture
      {{}, {100, 100}, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JpegScaleDivisor(c.picture, c.shown), c.divisor)
        << c.picture.width() << "x" << c.picture.height() << " in " << c.shown.width() << "x"
        << c.shown.height();
  EXPECT_EQ(JpegScaledSize({1281, 721}, 8), QSize(161, 91));
}

TEST(JpegDecoderTest, DecodesIntoThirtyTwoBitPixelsAtEachScale) {
  const QByteArray jpeg = Quarters({320, 240});
  JpegDecoder decoder;
  auto pool = FrameBufferPool::Create();
  QSize size;
  ASSERT_TRUE(decoder.ReadSize(jpeg, &size));
  EXPECT_EQ(size, QSize(320, 240));
  for (int divisor : {1, 2, 4, 8}) {
    const QImage image = decoder.Decode(jpeg, divisor, *pool);
    ASSERT_EQ(image.size(), QSize(320 / divisor, 240 / divisor)) << divisor;
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    EXPECT_TRUE(Near(image.pixel(w / 4, h / 4), QColor(250, 0, 0))) << divisor;
    EXPECT_TRUE(Near(image.pixel(3 * w / 4, h / 4), QColor(0, 250, 0))) << divisor;
    EXPECT_TRUE(Near(image.pixel(w / 4, 3 * h / 4), QColor(0, 0, 250))) << divisor;
    EXPECT_TRUE(Near(image.pixel(3 * w / 4, 3 * h / 4), QColor(250, 250, 250))) << divisor;
  }
}

TEST(JpegDecoderTest, MalformedAndOversizedPicturesAreRefused) {
  const QByteArray good = Quarters({64, 48});
  QByteArray huge = good;
  // The frame header (SOF0): length, precision, then height and width, big-endian.
  const qsizetype sof = huge.indexOf(QByteArray("\xFF\xC0", 2));
  ASSERT_GT(sof, 0);
  huge[sof + 5] = char(0xEA);
  huge[sof + 6] = char(0x60); // 60000 lines
  huge[sof + 7] = char(0xEA);
  huge[sof + 8] = char(0x60); // of 60000 pixels
  JpegDecoder decoder;
  auto pool = FrameBufferPool::Create();
  QSize size;
  EXPECT_FALSE(decoder.ReadSize(huge, &size)) << "60000 x 60000 is not allocated";
  for (const QByteArray& bad :
       {QByteArray(), QByteArray("not a picture"), good.left(20), QByteArray(4096, '\xFF'), huge})
    EXPECT_TRUE(decoder.Decode(bad, 1, *pool).isNull()) << bad.size();
  EXPECT_EQ(pool->Allocated(), 0u) << "nothing allocated for a refused picture";
  // A picture cut short in its data still shows what arrived.
  const QImage cut = decoder.Decode(good.left(good.size() - 40), 1, *pool);
  EXPECT_EQ(cut.size(), QSize(64, 48));
  EXPECT_FALSE(decoder.Decode(good, 1, *pool).isNull()) << "the decoder works on after errors";
}

TEST(JpegDecoderTest, AFittedDecodeGivesThePixelsOfTheFullDecodeFittedAfterwards) {
  struct Case {
    QSize picture;
    int divisor;
    QRect part; // in pixels at 1/divisor
    QSize to;
  };
  const Case cases[] = {
      {{352, 288}, 1, {0, 0, 352, 288}, {318, 165}},  // a sub stream in a cell of the 36 split
      {{352, 288}, 1, {0, 0, 352, 288}, {201, 165}},  // the same keeping the aspect
      {{352, 288}, 1, {100, 50, 120, 90}, {80, 60}},  // a zoomed part
      {{352, 288}, 1, {0, 0, 352, 288}, {352, 288}},  // the whole at its size
      {{352, 288}, 2, {0, 0, 176, 144}, {170, 100}},  // at half size
      {{1280, 720}, 2, {0, 0, 640, 360}, {478, 255}}, // a main stream in a cell of the 16 split
      {{1280, 720}, 4, {0, 0, 320, 180}, {7, 3}},
      {{353, 289}, 8, {0, 0, 45, 37}, {44, 1}}, // libjpeg's rounding of an odd size
  };
  JpegDecoder decoder;
  auto pool = FrameBufferPool::Create();
  for (const Case& c : cases) {
    const QByteArray jpeg = Detailed(c.picture);
    const QImage full = decoder.Decode(jpeg, c.divisor, *pool);
    ASSERT_FALSE(full.isNull());
    QImage expected(c.to, QImage::Format_RGB32);
    ScaleNearest(full, c.part, expected);
    QImage fitted(c.to, QImage::Format_RGB32);
    ASSERT_TRUE(decoder.DecodeFitted(jpeg, c.picture, c.divisor, c.part, fitted))
        << c.picture.width() << "x" << c.picture.height() << " / " << c.divisor;
    EXPECT_TRUE(fitted == expected) << c.picture.width() << "x" << c.picture.height() << " / "
                                    << c.divisor << " into " << c.to.width() << "x"
                                    << c.to.height();
  }
}

TEST(JpegDecoderTest, AFittedDecodeRefusesMalformedPicturesAndPartsOutsideThePicture) {
  const QByteArray good = Detailed({64, 48});
  JpegDecoder decoder;
  QImage to(32, 24, QImage::Format_RGB32);
  const QRect whole(0, 0, 64, 48);
  for (const QByteArray& bad :
       {QByteArray(), QByteArray("not a picture"), good.left(20), QByteArray(4096, '\xFF')})
    EXPECT_FALSE(decoder.DecodeFitted(bad, {64, 48}, 1, whole, to)) << bad.size();
  EXPECT_FALSE(decoder.DecodeFitted(good, {64, 48}, 1, {40, 0, 32, 48}, to)) << "past the right";
  EXPECT_FALSE(decoder.DecodeFitted(good, {64, 48}, 2, whole, to)) << "the part at full size";
  EXPECT_FALSE(decoder.DecodeFitted(good, {64, 48}, 1, {}, to));
  QImage none;
  EXPECT_FALSE(decoder.DecodeFitted(good, {64, 48}, 1, whole, none));
  EXPECT_FALSE(decoder.DecodeFitted(good, {48, 64}, 1, {0, 0, 48, 64}, to))
      << "a size other than the picture's";
  // A picture cut short in its data still shows what arrived; the decoder works on after errors.
  EXPECT_TRUE(decoder.DecodeFitted(good.left(good.size() - 40), {64, 48}, 1, whole, to));
  auto pool = FrameBufferPool::Create();
  QImage expected(to.size(), QImage::Format_RGB32);
  ScaleNearest(decoder.Decode(good, 1, *pool), whole, expected);
  ASSERT_TRUE(decoder.DecodeFitted(good, {64, 48}, 1, whole, to));
  EXPECT_TRUE(to == expected);
}

TEST(JpegDecoderTest, FrameBuffersAreReusedAndOutliveTheirPool) {
  const QByteArray jpeg = Quarters({352, 288});
  JpegDecoder decoder;
  auto pool = FrameBufferPool::Create(4);
  for (int i = 0; i < 50; ++i)
    ASSERT_FALSE(decoder.Decode(jpeg, 1, *pool).isNull());
  EXPECT_EQ(pool->Allocated(), 1u) << "one frame at a time: one buffer";

  std::vector<QImage> held;
  for (int i = 0; i < 6; ++i)
    held.push_back(decoder.Decode(jpeg, 1, *pool));
  EXPECT_EQ(pool->Allocated(), 6u);
  QImage drawn = held.front();
  QPainter(&drawn).fillRect(0, 0, 2, 2, Qt::black); // a copy detaches, the buffer goes back
  held.clear();
  drawn = QImage();
  EXPECT_EQ(pool->Idle(), 4u) << "no more kept than asked";

  const QImage smaller = decoder.Decode(jpeg, 2, *pool);
  EXPECT_EQ(pool->Idle(), 0u) << "a new size retires the buffers of the old one";
  QImage kept = decoder.Decode(jpeg, 2, *pool);
  pool.reset();
  EXPECT_EQ(kept.size(), QSize(176, 144));
  EXPECT_TRUE(Near(kept.pixel(10, 10), QColor(250, 0, 0))) << "the image outlives its pool";
}

TEST(JpegDecoderTest, ASharedPoolKeepsAFewSizesAndHandsOutTheBufferGivenBackLast) {
  auto pool = FrameBufferPool::Create(4, 2);
  const auto frame = [&](QSize size) { return pool->Acquire(size); };
  const uchar* last = nullptr;
  {
    QImage a = frame({318, 165}), b = frame({318, 165}), c = frame({478, 255});
    last = b.constBits();
    a = QImage();
    b = QImage(); // given back after a
  }
  EXPECT_EQ(pool->Idle(), 3u) << "two sizes side by side";
  EXPECT_EQ(frame({318, 165}).constBits(), last) << "the buffer given back last comes first";
  EXPECT_EQ(pool->Allocated(), 3u);

  // A third size retires the size used least recently (478 x 255), not the other.
  QImage other = frame({100, 80});
  EXPECT_EQ(pool->Idle(), 2u);
  (void)frame({318, 165});
  EXPECT_EQ(pool->Allocated(), 4u) << "318 x 165 kept its buffers";
  (void)frame({478, 255});
  EXPECT_EQ(pool->Allocated(), 5u) << "478 x 255 was retired";
  EXPECT_EQ(FrameBufferPool::Shared(), FrameBufferPool::Shared());
}

} // namespace
