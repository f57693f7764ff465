/*
 * Checks where a picture lands inside a control, and what two widgets really paint.
 * ShowStaticImageRect is tested as plain arithmetic, while CShowStaic and CColorStatic are
 * rendered with grab() and judged by their pixels. Exact positions are compared where the colour
 * is flat, and hasColour searches the whole image where letters are antialiased. Tests that depend
 * on what shows through a widget grab its parent, whose palette supplies the background.
 */
#include "widgets/ColorStatic.h"
#include "widgets/ShowStaic.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(ShowStaticImageRect, FitsOrStretchesThePicture) {
  struct Case {
    QSize client, image;
    BOOL keepAspect;
    // QRect's two-point constructor includes its bottom-right corner, so the cases subtract
    // QPoint(1, 1) from the exclusive end.
    QRect expected; // from x0, y0 to x1, y1 exclusive
  };
  // With the aspect kept, a small picture stays at its own size, centred: (300 - 100) / 2 = 100
  // and (200 - 50) / 2 = 75. A larger one shrinks to fit. 800 x 600 in 400 x 100 becomes 133.3
  // wide, and its edges at 133.3 and 266.7 are cut to 133 and 266. Without the aspect, the
  // picture's size does not matter.
  const Case cases[] = {
      {{300, 200}, {100, 50}, TRUE, QRect(QPoint(100, 75), QPoint(200, 125) - QPoint(1, 1))},
      {{200, 200}, {400, 100}, TRUE, QRect(QPoint(0, 75), QPoint(200, 125) - QPoint(1, 1))},
      {{200, 200}, {100, 400}, TRUE, QRect(QPoint(75, 0), QPoint(125, 200) - QPoint(1, 1))},
      {{400, 300}, {800, 600}, TRUE, QRect(0, 0, 400, 300)},
      {{400, 100}, {800, 600}, TRUE, QRect(QPoint(133, 0), QPoint(266, 100) - QPoint(1, 1))},
      {{100, 400}, {800, 600}, TRUE, QRect(QPoint(0, 162), QPoint(100, 237) - QPoint(1, 1))},
      {{300, 200}, {100, 50}, FALSE, QRect(0, 0, 300, 200)},
      {{300, 200}, {900, 50}, FALSE, QRect(0, 0, 300, 200)},
  };
  for (const Case& c : cases) {
    const auto rect = ShowStaticImageRect(c.client, c.image, c.keepAspect);
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(*rect, c.expected) << c.client.width() << "x" << c.client.height() << " "
                                 << c.image.width() << "x" << c.image.height();
  }
  // A side of 0 in either the client or the image yields no rectangle at all, not an empty one.
  EXPECT_FALSE(ShowStaticImageRect({0, 0}, {10, 10}, TRUE).has_value());
  EXPECT_FALSE(ShowStaticImageRect({5, 5}, {10, 0}, TRUE).has_value());
}

namespace {

// A 100 x 50 green picture with a red top-left pixel.
QString writePicture(const QTemporaryDir& dir) {
  QImage picture(100, 50, QImage::Format_RGB32);
  picture.fill(Qt::green);
  // The single red pixel marks the picture's origin, so a test can tell exactly where the top-left
  // corner was drawn. PNG is lossless, which keeps that pixel and the green exact.
  picture.setPixelColor(0, 0, Qt::red);
  const QString path = dir.path() + "/picture.png";
  picture.save(path);
  return path;
}

// Antialiased letters reach their full colour only in places; near it is close enough.
bool hasColour(const QImage& image, const QColor& colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The three channel differences are added up, so (250, 130, 5) matches (255, 142, 0) with 5
      // + 12 + 5 = 22, within the limit of 24.
      if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
              std::abs(c.blue() - colour.blue()) <=
          24)
        return true;
    }
  return false;
}

} // namespace

TEST(ShowStaic, PaintsTheBackgroundThePictureAndTheCaptionWhenBuffered) {
  QTemporaryDir dir;
  CShowStaic control;
  control.resize(300, 200);
  EXPECT_TRUE(control.SetImage(writePicture(dir), TRUE, TRUE, RGB(0, 0, 255)));
  QImage shown = control.grab().toImage();
  EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::blue)) << "background colour";
  // The 100 x 50 picture in a 300 x 200 control starts at (100, 75), which must be the red pixel.
  // The row checked next, 120, lies just above the picture's last row, 124.
  EXPECT_EQ(shown.pixelColor(100, 75), QColor(Qt::red)) << "picture centred at its own size";
  EXPECT_EQ(shown.pixelColor(150, 100 + 20), QColor(Qt::green));

  control.SetCaption(QStringLiteral("Channel 1"));
  shown = control.grab().toImage();
  EXPECT_TRUE(hasColour(shown, QColor(255, 142, 0))) << "caption in orange";
  // Blue background, green picture and red pixel contain no black, so any black found here came
  // with the caption.
  EXPECT_TRUE(hasColour(shown, QColor(Qt::black))) << "on black";
}

TEST(ShowStaic, DirectPaintingShowsOnlyThePicture) {
  QTemporaryDir dir;
  QWidget parent;
  // The parent fills itself white and is the one grabbed below, so areas the control leaves
  // unpainted would show white.
  parent.setAutoFillBackground(true);
  QPalette palette = parent.palette();
  palette.setColor(QPalette::Window, Qt::white);
  parent.setPalette(palette);
  parent.resize(300, 200);
  CShowStaic control(&parent);
  control.resize(300, 200);
  control.SetImage(writePicture(dir), FALSE, FALSE, RGB(0, 0, 255));
  control.SetCaption(QStringLiteral("Channel 1"));
  const QImage shown = parent.grab().toImage();
  // This is the control's last pixel. A picture centred at its own size would end at (199, 124)
  // and leave it uncovered.
  EXPECT_EQ(shown.pixelColor(299, 199), QColor(Qt::green)) << "stretched over the control";
  EXPECT_FALSE(hasColour(shown, QColor(255, 142, 0))) << "no caption";
  EXPECT_FALSE(hasColour(shown, QColor(Qt::blue))) << "no background colour";
}

TEST(ShowStaic, AMissingPictureDrawsNothingAndStillSucceeds) {
  CShowStaic control;
  control.resize(50, 50);
  // The colour passed is 0, which is black, and that is what the control's centre shows when no
  // picture loads.
  EXPECT_TRUE(control.SetImage(QStringLiteral("/nonexistent/picture.png"), TRUE, TRUE, 0));
  EXPECT_EQ(control.grab().toImage().pixelColor(25, 25), QColor(Qt::black));
}

TEST(ColorStatic, DrawsItsTextInItsColourOverTheParentsSkin) {
  QWidget parent;
  parent.setAutoFillBackground(true);
  QPalette palette = parent.palette();
  // The skin, button-text and disabled colours are unusual and far apart, so a match tells which
  // palette role was used.
  palette.setColor(QPalette::Window, QColor(30, 40, 50));
  palette.setColor(QPalette::ButtonText, QColor(1, 2, 3));
  parent.setPalette(palette);
  parent.resize(200, 40);
  CColorStatic label(&parent);
  label.setGeometry(0, 0, 200, 40);
  QFont font = label.font();
  // Large, heavy letters have strokes wide enough for some pixels to reach the full text colour.
  font.setPixelSize(30);
  label.setFont(font);
  label.setText(QStringLiteral("WWWWWW"));

  label.SetTextColor(RGB(255, 0, 0));
  QImage shown = parent.grab().toImage();
  EXPECT_TRUE(hasColour(shown, QColor(255, 0, 0)));
  // The label covers the whole parent, so this corner belongs to the label, and the parent's
  // colour there shows that it paints no ground of its own.
  EXPECT_EQ(shown.pixelColor(199, 39), QColor(30, 40, 50)) << "the skin around the letters";

  label.SetTextColor(kSystemButtonText);
  EXPECT_TRUE(hasColour(parent.grab().toImage(), QColor(1, 2, 3)))
      << "0xFFFFFFFF stands for the system's button-text colour";

  // Red is set again before disabling, so its absence below proves that the disabled colour
  // overrides an explicit one. The label takes the new palette from its parent.
  label.SetTextColor(RGB(255, 0, 0));
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(90, 91, 92));
  parent.setPalette(palette);
  label.setEnabled(false);
  shown = parent.grab().toImage();
  EXPECT_TRUE(hasColour(shown, QColor(90, 91, 92))) << "a disabled label greys out";
  EXPECT_FALSE(hasColour(shown, QColor(255, 0, 0)));
}

TEST(ColorStatic, ANewTextLeavesNoTraceOfTheOldOne) {
  QWidget parent;
  parent.setAutoFillBackground(true);
  QPalette palette = parent.palette();
  palette.setColor(QPalette::Window, QColor(30, 40, 50));
  parent.setPalette(palette);
  parent.resize(200, 40);
  CColorStatic label(&parent);
  label.setGeometry(0, 0, 200, 40);
  label.SetTextColor(RGB(255, 255, 255));
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  label.setText(QStringLiteral("WWWWWWWWWWWW"));
  // Running the event loop lets the first text reach the screen before it is cleared. Without it,
  // both changes could merge into a single paint and there would be no old text to remove. The
  // window must already be exposed for such paints to happen.
  QTest::qWait(0);
  label.setText(QString());
  QTest::qWait(0);
  EXPECT_FALSE(hasColour(parent.grab().toImage(), QColor(255, 255, 255)));
}
