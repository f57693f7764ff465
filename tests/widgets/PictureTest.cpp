/*
 * Checks three pieces that draw pictures: CPicture, which renders a loaded file, CMyMemDC, which
 * collects drawing in a buffer and copies it out at the end of its scope, and TPicture, which also
 * knows the physical size and the loaded bytes. The tests write small two-coloured images to a
 * temporary folder, draw them on a white canvas and read single pixels on both sides of an
 * expected edge. Painters on a canvas that is replaced or reused live in inner blocks, so they end
 * before that happens.
 */
#include "widgets/Picture.h"
#include "widgets/MyMemDC.h"
#include "widgets/PictureObject.h"

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A picture of the size with a red top-left quarter on blue, at dpi dots per inch.
QString writePicture(const QTemporaryDir& dir, const QString& name, QSize size, int dpi = 96) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  // The red part ends at half the width and height, so its last pixel tells the scale: in a
  // picture of 40 by 20 that is (19, 9).
  for (int y = 0; y < size.height() / 2; ++y)
    for (int x = 0; x < size.width() / 2; ++x)
      picture.setPixelColor(x, y, Qt::red);
  // Qt stores the resolution per metre, and an inch is 0.0254 m: 96 per inch becomes 3780 and 300
  // becomes 11811 after rounding.
  picture.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
  picture.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
  const QString path = dir.path() + "/" + name;
  picture.save(path);
  return path;
}

QImage canvas(QSize size = QSize(400, 300)) {
  QImage c(size, QImage::Format_RGB32);
  c.fill(Qt::white);
  return c;
}

} // namespace

TEST(CPicture, RendersAtItsNaturalSizeOrScaledIntoTheRectangle) {
  QTemporaryDir dir;
  CPicture picture;
  ASSERT_TRUE(picture.Load(writePicture(dir, "a.png", QSize(40, 20))));
  QImage c = canvas();
  {
    QPainter p(&c);
    EXPECT_EQ(picture.GetImageSize(&c), QSize(40, 20));
    // A width and height of 0 ask for the natural size.
    picture.Render(&p, 0, 0, 0, 0);
  }
  EXPECT_EQ(c.pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(c.pixelColor(39, 19), QColor(Qt::blue));
  EXPECT_EQ(c.pixelColor(40, 20), QColor(Qt::white)) << "natural size at the corner";

  ASSERT_TRUE(picture.Load(writePicture(dir, "big.png", QSize(2000, 1000))));
  c = canvas();
  {
    QPainter p(&c);
    picture.Render(&p, 0, 0, 200, 100);
  }
  // 2000 by 1000 drawn into 200 by 100 is a tenth, so the red quarter of 1000 by 500 ends at (99,
  // 49) and the whole picture at (199, 99).
  EXPECT_EQ(c.pixelColor(99, 49), QColor(Qt::red));
  EXPECT_EQ(c.pixelColor(199, 99), QColor(Qt::blue));
  EXPECT_EQ(c.pixelColor(200, 100), QColor(Qt::white)) << "scaled to fit exactly";
}

TEST(CPicture, LoadFailsOnlyForAFileThatCannotBeOpened) {
  QTemporaryDir dir;
  CPicture picture;
  EXPECT_FALSE(picture.Load(dir.path() + "/missing.png"));
  QFile junk(dir.path() + "/junk.png");
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  // Load reports whether the file could be opened, not whether it holds a picture. Callers learn
  // that from IsEmpty, and Render on an empty picture still returns true.
  EXPECT_TRUE(picture.Load(junk.fileName()));
  EXPECT_TRUE(picture.IsEmpty());
  EXPECT_EQ(picture.GetImageSize(), QSize(0, 0));
  QImage c = canvas();
  QPainter p(&c);
  EXPECT_TRUE(picture.Render(&p, 0, 0, 10, 10));
}

TEST(CMyMemDC, CopiesItsBufferToTheTargetWhenItGoesOutOfScope) {
  QImage c = canvas();
  c.setPixelColor(60, 60, Qt::green);
  QPainter target(&c);
  target.setBackground(Qt::yellow);
  const QRect area(50, 50, 100, 100);
  {
    // The last argument decides what the buffer starts with: true takes over the target's pixels,
    // false fills it with the painter's background colour. Either way the whole rectangle is
    // written back at the end of the block.
    CMyMemDC dc(&target, &area, true);
    EXPECT_TRUE(dc.IsBuffered());
    dc->fillRect(QRect(100, 100, 10, 10), Qt::red); // the target's own coordinates
    EXPECT_EQ(c.pixelColor(105, 105), QColor(Qt::white)) << "nothing reaches it before the end";
  }
  EXPECT_EQ(c.pixelColor(105, 105), QColor(Qt::red));
  EXPECT_EQ(c.pixelColor(60, 60), QColor(Qt::green)) << "copy first keeps what was there";
  EXPECT_EQ(c.pixelColor(52, 52), QColor(Qt::white));
  { CMyMemDC dc(&target, &area, false); }
  EXPECT_EQ(c.pixelColor(60, 60), QColor(Qt::yellow)) << "otherwise the background colour";
  EXPECT_EQ(c.pixelColor(49, 49), QColor(Qt::white)) << "only inside the rectangle";
}

TEST(CMyMemDC, DrawsStraightOnAPrintDevice) {
  QBuffer pdf;
  pdf.open(QIODevice::WriteOnly);
  QPdfWriter writer(&pdf);
  QPainter target(&writer);
  CMyMemDC dc(&target);
  EXPECT_FALSE(dc.IsBuffered());
  // On a print device there is no buffer, and drawing goes to the very painter that was passed in.
  EXPECT_EQ(dc.painter(), &target);
}

TEST(TPicture, SizeIsThePhysicalSizeInPixelsAt96PerInch) {
  QTemporaryDir dir;
  TPicture picture;
  // 300 pixels at 300 per inch: one inch, 2540 HIMETRIC units.
  ASSERT_TRUE(picture.LoadFromFile(writePicture(dir, "inch.png", QSize(300, 150), 300)));
  // The height follows the same way: 150 pixels at 300 per inch are half an inch, which is 48.
  EXPECT_EQ(picture.Width(), 96);
  EXPECT_EQ(picture.Height(), 48);
  EXPECT_GT(picture.DataSize(), 0);

  ASSERT_TRUE(picture.LoadFromFile(writePicture(dir, "second.png", QSize(20, 10))));
  EXPECT_EQ(picture.Width(), 20) << "the second picture replaces the first";
  EXPECT_EQ(picture.FileName(), dir.path() + "/second.png");
}

TEST(TPicture, AMissingFileGivesFalseAndKeepsItsName) {
  TPicture picture;
  EXPECT_FALSE(picture.LoadFromFile(QStringLiteral("/nonexistent/snap.jpg")));
  // The name is kept even though loading failed, so a caller can still say which file was meant.
  EXPECT_EQ(picture.FileName(), QStringLiteral("/nonexistent/snap.jpg"));
  EXPECT_FALSE(picture.HasPicture());
  EXPECT_EQ(picture.Width(), 0);
  QImage c = canvas();
  QPainter p(&c);
  EXPECT_FALSE(picture.DrawToRect(&p, QRect(0, 0, 10, 10))) << "nothing to draw";
  EXPECT_FALSE(picture.LoadFromBuffer(QByteArray("no picture")));
}

TEST(TPicture, DrawsStretchedOrMagnified) {
  QTemporaryDir dir;
  TPicture picture;
  ASSERT_TRUE(picture.LoadFromFile(writePicture(dir, "p.png", QSize(96, 96))));
  QImage c = canvas(QSize(300, 300)); // 96 per inch, like the picture
  {
    QPainter p(&c);
    // The factor 2 makes 96 pixels into 192, placed at (10, 10). The red quarter therefore ends at
    // 10 + 95 and the picture at 10 + 191.
    EXPECT_TRUE(picture.DrawMagnified(&p, 2, 2, 10, 10, 0, 0));
  }
  EXPECT_EQ(c.pixelColor(10 + 95, 10 + 95), QColor(Qt::red));
  EXPECT_EQ(c.pixelColor(10 + 191, 10 + 191), QColor(Qt::blue));
  EXPECT_EQ(c.pixelColor(10 + 192, 10 + 192), QColor(Qt::white)) << "192 x 192";

  c = canvas(QSize(300, 300));
  {
    QPainter p(&c);
    // The square picture is pressed into 50 by 20: the rectangle is filled and the proportions are
    // not kept.
    EXPECT_TRUE(picture.DrawToRect(&p, QRect(0, 0, 50, 20)));
  }
  EXPECT_EQ(c.pixelColor(49, 19), QColor(Qt::blue));
  EXPECT_EQ(c.pixelColor(50, 20), QColor(Qt::white));
}

TEST(TPicture, SavesThePictureAsItWasLoaded) {
  QTemporaryDir dir;
  TPicture picture;
  const QString source = writePicture(dir, "s.png", QSize(30, 30));
  ASSERT_TRUE(picture.LoadFromFile(source));
  const QString copy = dir.path() + "/copy.bin";
  ASSERT_TRUE(picture.SaveAsBitmap(copy));
  QFile a(source), b(copy);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  // Compared byte by byte: despite its name, SaveAsBitmap writes the PNG data as loaded, without
  // converting it.
  EXPECT_EQ(a.readAll(), b.readAll());
}
