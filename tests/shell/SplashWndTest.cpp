/*
 * Drives the splash window through its static interface: when it appears, how it fades and goes,
 * which input it swallows, what it paints and which pixels its mask drops. The current window and
 * the enabled switch are shared by the whole process, so a test enables the splash before showing
 * it, either directly or through the application's command line, and the fixture undoes both
 * afterwards. Time comes from a fake clock, so the fade moves only when a test advances it.
 * Painted text is found by comparing the composed picture with the plain skin picture.
 */
#include "shell/SplashWnd.h"
#include "foundation/LanTable.h"
#include "shell/ShellFixture.h"
#include "support/FakeClock.h"
#include "support/TestPaths.h"
#include "widgets/SkinLayout.h"
#include "widgets/WidgetTestSupport.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

class SplashTest : public testing::Test {
protected:
  void SetUp() override { Skin::SetFolder(VZ_SKIN_DIR); }
  void TearDown() override {
    // Hiding only schedules the window's deletion. No event loop runs between tests, so the
    // pending deletion is delivered by hand before the skin folder is reset.
    CSplashWnd::HideSplashScreen();
    CSplashWnd::EnableSplashScreen(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Skin::SetFolder(QString());
  }
  // Pixels of the composed picture that differ from the plain picture inside the rectangle.
  static int Ink(const QImage& composed, const QRect& r) {
    // Converted to the composed picture's format so that a differing pixel means something was
    // drawn, not that the two formats store colours differently. The rectangle must lie inside the
    // picture; its bottom and right are inclusive.
    const QImage plain = QImage(VZ_SKIN_DIR + "/Splash.png").convertToFormat(composed.format());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        n += composed.pixel(x, y) != plain.pixel(x, y);
    return n;
  }

  // A member, so it exists before SetUp and outlasts TearDown, and with them any window the test
  // shows.
  FakeClock clock;
};

} // namespace

TEST_F(SplashTest, ShownOnlyWhenAskedAndOnlyOnce) {
  QWidget owner;
  CSplashWnd::ShowSplashScreen(&owner);
  EXPECT_FALSE(CSplashWnd::Current());
  CSplashWnd::EnableSplashScreen(true);
  CSplashWnd::ShowSplashScreen(&owner);
  QPointer<CSplashWnd> splash = CSplashWnd::Current();
  ASSERT_TRUE(splash);
  CSplashWnd::ShowSplashScreen(&owner);
  EXPECT_EQ(CSplashWnd::Current(), splash.data());
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->size(), QImage(VZ_SKIN_DIR + "/Splash.png").size());
  const QRect desktop = splash->screen()->geometry();
  EXPECT_EQ(splash->geometry().center(), desktop.center());
}

// The fade takes 1200 ms; half a second after it, the splash goes.
TEST_F(SplashTest, FadesInThenGoesHalfASecondLater) {
  QWidget owner;
  CSplashWnd::EnableSplashScreen(true);
  CSplashWnd::ShowSplashScreen(&owner);
  QPointer<CSplashWnd> splash = CSplashWnd::Current();
  ASSERT_TRUE(splash);
  EXPECT_EQ(splash->windowOpacity(), 0.0);
  clock.Advance(600);
  // 600 of 1200 ms is half the opacity; the tolerance of 0.02 equals 24 ms of fade.
  EXPECT_NEAR(splash->windowOpacity(), 0.5, 0.02);
  clock.Advance(600);
  EXPECT_EQ(splash->windowOpacity(), 1.0);
  clock.Advance(499);
  // 1200 + 499 = 1699 ms: still the current window. One more millisecond completes the half
  // second.
  EXPECT_EQ(CSplashWnd::Current(), splash.data());
  clock.Advance(1);
  EXPECT_FALSE(CSplashWnd::Current());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(splash) << "the window deletes itself";
  EXPECT_EQ(clock.RunningTimers(), 0u);
}

// Through the application: a press anywhere hides the splash and goes no further; keys for an
// edit box are never offered to it.
TEST_F(SplashTest, TheFirstPressHidesItAndIsConsumed) {
  // Declared before the application so that the folder outlives it.
  SeededHome home;
  TestApp app;
  app.m_Arguments = {"vornzud", "--splash"};
  ASSERT_TRUE(app.InitInstance());
  ASSERT_TRUE(CSplashWnd::Current()) << "the main frame's creation shows it";

  QWidget window;
  auto* edit = new QLineEdit(&window);
  auto* button = new QPushButton("b", &window);
  button->move(0, 40);
  window.show();
  QApplication::setActiveWindow(&window);
  edit->setFocus();
  QTest::keyClick(edit, 'a');
  EXPECT_EQ(edit->text(), "a");
  ASSERT_TRUE(CSplashWnd::Current());

  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(CSplashWnd::Current());
  EXPECT_EQ(clicks, 0) << "consumed";
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);

  CSplashWnd::ShowSplashScreen(app.m_pMainWnd);
  ASSERT_TRUE(CSplashWnd::Current());
  // A button clicks on the release of Space, and only if it saw the press. With the press
  // consumed, the count stays at 1.
  QTest::keyClick(button, Qt::Key_Space);
  EXPECT_FALSE(CSplashWnd::Current());
  EXPECT_EQ(clicks, 1);
}

TEST_F(SplashTest, DrawsTheLoadingLineAndTheVersion) {
  TempHome home;
  CLanTable::Global().Load("LanTable-en.xml");
  CSplashWnd::EnableSplashScreen(true);
  QWidget owner;
  CSplashWnd::ShowSplashScreen(&owner);
  CSplashWnd* splash = CSplashWnd::Current();
  ASSERT_TRUE(splash);
  const int w = splash->width();
  const int h = splash->height();
  // In a picture 500 wide this covers x 260 to 419 and the version 422 to 479, which leaves the
  // columns 420 and 421 that must stay untouched.
  const QRect loading(260, h - 25, w - 80 - 260, 25);
  const QRect version(w - 78, h - 20, 58, 20);

  EXPECT_EQ(CSplashWnd::ReadVersion(), "1.0.0") << "the resource folder's";
  QImage shot = splash->Compose();
  SaveShot(shot, "splash");
  EXPECT_GT(Ink(shot, loading), 50);
  EXPECT_GT(Ink(shot, version), 10);
  EXPECT_EQ(Ink(shot, QRect(0, 0, w, h - 25)), 0) << "nothing is drawn above the two lines";
  EXPECT_EQ(Ink(shot, QRect(w - 80, h - 25, 2, 25)), 0) << "nor between them";

  // The program folder's file wins over the resource folder's. The version is read anew at each
  // call, so the changes below show without a new window.
  WriteFile(home.path("Verinfo.ini"), "[data]\r\nVersion=9.8.7.6\r\n");
  EXPECT_EQ(CSplashWnd::ReadVersion(), "9.8.7.6");
  QTemporaryDir noResources;
  Folders::SetResourceDir(noResources.path());
  QFile::remove(home.path("Verinfo.ini"));
  EXPECT_EQ(CSplashWnd::ReadVersion(), "");
  EXPECT_EQ(Ink(splash->Compose(), version), 0);
}

TEST_F(SplashTest, TheRegionLeavesOutMagentaCornerPixels) {
  CSplashWnd::EnableSplashScreen(true);
  QWidget owner;
  CSplashWnd::ShowSplashScreen(&owner);
  CSplashWnd* splash = CSplashWnd::Current();
  QImage picture(splash->size(), QImage::Format_RGB32);
  picture.fill(Qt::white);
  const QColor magenta(255, 0, 255);
  // Pixel (5, 5) still belongs to the corner and (6, 6) no longer does, which pins the corner at
  // six pixels a side here. The white (1, 0) shows that colour decides within it, not position
  // alone.
  picture.setPixelColor(0, 0, magenta);
  picture.setPixelColor(5, 5, magenta);
  picture.setPixelColor(6, 6, magenta); // outside the corner
  picture.setPixelColor(splash->width() - 1, splash->height() - 1, magenta);
  splash->SetRegionFromPicture(picture);
  const QRegion mask = splash->mask();
  EXPECT_FALSE(mask.contains(QPoint(0, 0)));
  EXPECT_FALSE(mask.contains(QPoint(5, 5)));
  EXPECT_TRUE(mask.contains(QPoint(6, 6)));
  EXPECT_TRUE(mask.contains(QPoint(1, 0)));
  EXPECT_FALSE(mask.contains(QPoint(splash->width() - 1, splash->height() - 1)));
}
