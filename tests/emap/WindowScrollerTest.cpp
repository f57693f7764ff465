// The window scroller: the direction of a cursor offset, and steering a simulated camera on
// loopback, which it does only for a user with the PTZ right.
#include "emap/WindowScroller.h"
#include "DeviceSimulator.h"
#include "emap/MapVideoDlg.h"
#include "device/tree/LoginFrame.h"
#include "device/tree/TreeFixture.h"
#include "support/WaitUntil.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

// An offset counts once one axis passes 16; then |dx| is compared with |dy| times the owner's
// width / height. {-34, 25} in 320x240 compares 34 with 33.3 and gives 3, while {40, -30} in
// 100x240 compares 40 with 12.5 and gives 4.
TEST(ScrollerDirection, DeadZoneAndAspect) {
  const QSize video(320, 240); // width / height = 1.33
  const struct {
    int dx, dy;
    QSize owner;
    // The direction held before the move. An owner without height hands it back, so 3 stays 3; the
    // dead zone does not keep it, so 4 and 1 both become 0.
    int current;
    int direction;
  } cases[] = {
      {16, 16, video, 4, 0},       {-16, -16, video, 1, 0},  {17, 0, video, 0, 4},
      {-17, 0, video, 0, 3},       {0, 17, video, 0, 2},     {0, -17, video, 0, 1},
      {-30, 25, video, 0, 2},                                // 30 <= 25 * 1.33: vertical
      {-34, 25, video, 0, 3},                                // 34 > 33.3: horizontal
      {40, -30, video, 0, 1},                                // 40 <= 40: vertical on the line
      {40, -30, {100, 240}, 0, 4}, {50, 50, {320, 0}, 3, 3}, // no height: nothing changes
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScrollerDirection(c.dx, c.dy, c.owner, c.current), c.direction)
        << c.dx << "," << c.dy << " in " << c.owner.width() << "x" << c.owner.height();
}

namespace {

// Runs the real client path against a simulated camera: a database row leads the cache to the
// device, the channel logs in and plays, and the tests then check the commands and the pan angle
// on the simulator's side.
class WindowScrollerTest : public TreeFixture {
protected:
  // Each step needs the one before it. A fatal failure here skips the test body, but TearDown
  // still runs on whatever was built by then.
  void SetUp() override {
    TreeFixture::SetUp();
    SimulatorConfig config;
    config.searchPort = 0;
    sim = std::make_unique<DeviceSimulator>(config);
    QString error;
    ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
    DeviceConfig device = DeviceConfig::ForType(DEVTYPE_VORN, 0);
    device.dataPort = 0;
    device.httpPort = -1;
    device.channels = 1;
    device.main = device.sub = {176, 144, 5};
    ASSERT_GE(sim->AddDevice(device, &error), 0) << error.toStdString();
    // The row below takes its address, port and login from the running device, because the port
    // requested above was 0 and is no address to connect to.
    const DeviceConfig running = sim->Device(0)->Config();
    const int dev = int(ExecuteInsert(
        "insert into DevMng(AreaID,ServerName,DevIP,DevPort,nType,ChannelNum,LoginName,"
        "LoginPsw) values(?,?,?,?,?,?,?,?)",
        {AddArea("Site"), "Dome", running.address, running.dataPort, DEVTYPE_VORN, 1, running.user,
         running.password}));
    const int ch = AddChannel(dev, 1, "Lobby");
    cache->SetAutoLoginPeriods({30, 50, 10});
    MakeTree();
    RegisterMainWindow(frame.GetSafeHwnd());
    channel = dynamic_cast<CIDevice*>(cache->FindChannelByID(UINT(ch)));
    ASSERT_TRUE(channel);
    parent = channel->GetParentDevice();
    // Login runs in the background, so it is awaited before live view is started on the parent.
    ASSERT_TRUE(WaitUntil([&] { return parent->IsLogined() == 1; }, 20000));
    ASSERT_EQ(parent->StartLiveView(HWND(0x5102), 1), 1);
    // The open runs on the device's login thread; steering needs the channel playing.
    ASSERT_TRUE(WaitUntil([&] { return parent->IsPlaying(1); }, 20000));
    owner.resize(320, 240);
    owner.show();
  }
  void TearDown() override {
    // A scroller left open by a test that stopped early goes first, while its channel still
    // exists. Open returns null while one is current, so a leftover would also spoil the next
    // test.
    if (CWindowScroller* open = CWindowScroller::Current())
      delete open;
    // Tree and cache go before the simulator, so the client side is gone before the device it is
    // logged in to.
    tree.reset();
    cache.reset();
    sim.reset();
    TreeFixture::TearDown();
  }
  // Counts what has arrived at the device, which lags behind the mouse events; a rise has to be
  // awaited.
  std::uint64_t PtzCount() { return sim->Device(0)->Stats().ptzCommands; }
  // Delivers the move straight to the scroller without touching the real cursor. sendEvent returns
  // after the handler has run, so Direction() can be checked at once.
  void MoveTo(CWindowScroller* s, QPoint global) {
    QMouseEvent move(QEvent::MouseMove, s->mapFromGlobal(global), global, Qt::NoButton,
                     Qt::NoButton, {});
    QApplication::sendEvent(s, &move);
  }
  // The event carries the real cursor's position, which MoveTo does not change; the tests count on
  // the last MoveTo for the direction. As in Qt's own events, the left button is among the held
  // buttons on a press and no longer on a release.
  void Button(CWindowScroller* s, QEvent::Type type) {
    const QPoint global = QCursor::pos();
    QMouseEvent press(type, s->mapFromGlobal(global), global, Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
    QApplication::sendEvent(s, &press);
  }

  std::unique_ptr<DeviceSimulator> sim;
  LoginFrame frame;
  QWidget owner;
  // Borrowed from the cache in SetUp and not deleted here; neither may be used once TearDown has
  // reset the cache.
  CIDevice* channel = nullptr;
  CIDevice* parent = nullptr;
};

} // namespace

TEST_F(WindowScrollerTest, SteersTheCameraOnlyWithThePtzRight) {
  // Clears the PTZ bit alone, so the refusal can come from no other missing right.
  TreeContext().UserRights = 0x7FFF & ~kRightPtz;
  EXPECT_EQ(CWindowScroller::Open(&owner, channel, {160, 120}), nullptr);

  TreeContext().UserRights = 0x7FFF;
  CWindowScroller* scroller = CWindowScroller::Open(&owner, channel, {160, 120});
  ASSERT_TRUE(scroller);
  EXPECT_EQ(CWindowScroller::Current(), scroller);
  EXPECT_EQ(CWindowScroller::Open(&owner, channel, {160, 120}), nullptr) << "one at a time";
  const QPoint centre = owner.mapToGlobal(QPoint(160, 120));
  // A 36-pixel square set off by 17 has the opening point as its QRect centre: (0 + 35) / 2 = 17.
  EXPECT_EQ(scroller->geometry(), QRect(centre - QPoint(17, 17), QSize(36, 36)));

  const double panBefore = sim->Device(0)->Ptz(1).pan;
  // 60 is past the dead zone and above 5 * 1.33 = 6.7, so the move is horizontal, to the right.
  MoveTo(scroller, centre + QPoint(60, 5));
  EXPECT_EQ(scroller->Direction(), 4);
  Button(scroller, QEvent::MouseButtonPress);
  EXPECT_TRUE(scroller->IsMoving());
  ASSERT_TRUE(WaitUntil([&] { return sim->Device(0)->Ptz(1).pan > panBefore + 5; }, 10000))
      << "the camera turns right";
  Button(scroller, QEvent::MouseButtonRelease);
  EXPECT_FALSE(scroller->IsMoving());
  // Waiting for the stop also keeps it out of the count taken below; arriving later, it would look
  // like a command sent without the right.
  ASSERT_TRUE(WaitUntil([&] { return PtzCount() >= 2; }, 10000)) << "move, then stop";

  // The right goes while the scroller is open: presses send nothing more.
  TreeContext().UserRights = 0x7FFF & ~kRightPtz;
  const std::uint64_t sent = PtzCount();
  Button(scroller, QEvent::MouseButtonPress);
  EXPECT_FALSE(scroller->IsMoving());
  // The condition is never true, so this is a plain pause that gives an unwanted command time to
  // arrive.
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(PtzCount(), sent);

  // Any key ends it.
  QPointer<CWindowScroller> alive(scroller);
  // The key goes to the owner, not to the scroller: it must end the scroller even when another
  // window receives it.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(&owner, &key);
  EXPECT_TRUE(WaitUntil([&] { return alive.isNull(); }, 5000));
  EXPECT_EQ(CWindowScroller::Current(), nullptr);
}

TEST_F(WindowScrollerTest, TheWheelEndsItAndDoesNotReachTheWindowBelow) {
  TreeContext().UserRights = 0x7FFF;
  QPointer<CWindowScroller> scroller = CWindowScroller::Open(&owner, channel, {160, 120});
  ASSERT_TRUE(scroller);
  // The popup holds the mouse: the window system hands the wheel to it.
  QWheelEvent wheel(QPointF(18, 18), owner.mapToGlobal(QPointF(160, 120)), {}, {0, 120},
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  // The owner is a plain QWidget, which ignores wheel events, so a true result means the scroller
  // itself took it.
  EXPECT_TRUE(QApplication::sendEvent(scroller, &wheel)) << "swallowed, passed to no window";
  EXPECT_TRUE(WaitUntil([&] { return scroller.isNull(); }, 5000));
}

TEST_F(WindowScrollerTest, AMapWindowDestroyedMidMoveStopsTheCameraFirst) {
  TreeContext().UserRights = 0x7FFF;
  auto* window = new CMapVideoDlg(&owner);
  // The scroller is opened on the map window itself, not on the fixture's owner, which ties its
  // life to the window deleted below.
  window->SetMiddleButtonHandler([this](CMapVideoDlg* w) {
    CWindowScroller::Open(w, w->VideoObject(), w->rect().center());
  });
  ASSERT_EQ(window->Play(channel, 0), 1);
  QTest::mousePress(window, Qt::MiddleButton, {}, window->rect().center());
  QPointer<CWindowScroller> scroller = CWindowScroller::Current();
  ASSERT_TRUE(scroller);
  const QPoint centre = window->mapToGlobal(window->rect().center());
  MoveTo(scroller, centre + QPoint(60, 5));
  Button(scroller, QEvent::MouseButtonPress);
  ASSERT_TRUE(scroller->IsMoving());
  // The move must have arrived before the count is taken, so that a higher count after the delete
  // can only come from a later command.
  ASSERT_TRUE(WaitUntil([&] { return PtzCount() >= 1; }, 10000));

  const std::uint64_t sent = PtzCount();
  delete window;
  // Checked without waiting: the scroller has to be gone by the time the window's destructor
  // returns.
  EXPECT_TRUE(scroller.isNull());
  EXPECT_TRUE(WaitUntil([&] { return PtzCount() > sent; }, 10000)) << "the stop goes out";
  WaitUntil([] { return false; }, 300);
  // Read after a pause in which the stop can take effect; half a second later the angle must be
  // exactly the same.
  const double pan = sim->Device(0)->Ptz(1).pan;
  WaitUntil([] { return false; }, 500);
  EXPECT_EQ(sim->Device(0)->Ptz(1).pan, pan) << "the camera stands";
}
