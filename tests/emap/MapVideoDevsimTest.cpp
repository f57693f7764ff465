// The map video windows against a simulated five-channel device on loopback: a double click on a
// pin plays its channel in the first free window, whose picture moves; a channel already shown or
// a fifth one changes nothing; the live-view right and an open login dialog refuse; closing a
// window (as the device model does for a deleted channel) stops its stream and frees it; a map
// window and a grid window on one channel each close alone. Pictures: map_video.png,
// map_and_grid_map.png, map_and_grid_grid.png in the working folder.
#include "DeviceSimulator.h"
#include "MapViewFixture.h"
#include "device/tree/LoginFrame.h"

#include "adapters/VideoSurface.h"
#include "device/DeviceTreeMessages.h"
#include "emap/MapVideoDlg.h"
#include "emap/MapVideoWnds.h"
#include "liveview/VideoMngDlg.h"
#include "widgets/PngButton.h"

#include "support/WaitUntil.h"
#include <QToolButton>

namespace {
const QSize kMain(320, 240);
} // namespace

class MapVideoDevsimTest : public MapViewFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    skinDir = home.dir() + "/SkinVorn/";
    Skin::SetFolder(skinDir);
    WritePinFolder();
    sim = std::make_unique<DeviceSimulator>(SimulatorConfig{});
    QString error;
    ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
    DeviceConfig device = DeviceConfig::ForType(DEVTYPE_VORN, 0);
    device.dataPort = 0;
    device.httpPort = -1;
    device.channels = 5;
    device.main = {kMain.width(), kMain.height(), 10};
    device.sub = {176, 144, 10};
    const int index = sim->AddDevice(device, &error);
    ASSERT_GE(index, 0) << error.toStdString();
    const DeviceConfig running = sim->Device(index)->Config();
    const int dev = int(ExecuteInsert(
        "insert into DevMng(AreaID,ServerName,DevIP,DevPort,nType,ChannelNum,LoginName,LoginPsw) "
        "values(?,?,?,?,?,?,?,?)",
        {AddArea("Yard"), "Cam", running.address, running.dataPort, DEVTYPE_VORN, 5, running.user,
         running.password}));
    for (int ch = 1; ch <= 5; ++ch)
      channelIds << AddChannel(dev, ch, QString("View %1").arg(ch));
    cache->SetAutoLoginPeriods({30, 50, 10});
    MakeTree();
    RegisterMainWindow(frame.GetSafeHwnd());
    ASSERT_TRUE(WaitUntil([&] { return Camera() && Camera()->IsLogined(); }, kWaitMs));
    picture = WritePicture("yard.jpg");
    mapId = int(ExecuteInsert("insert into MapMng(MapName,ParentMapID,MapPath,DefaultMap) "
                              "values(?,?,?,?)",
                              {"Yard", -1, picture, "TRUE"}));
    panel.resize(1000, 700);
    windows.Create(&panel);
    NewView();
    view->setParent(&panel);
    view->SetMapVideoWnds(&windows);
    panel.show();
    editMode = FALSE;
  }
  void TearDown() override {
    view.reset();
    tree.reset();
    cache.reset(); // logs the device out before the simulator goes
    sim.reset();
    TreeFixture::TearDown();
  }

  CIDevice* Camera() {
    TDeviceCache::DeviceList found;
    cache->RQueryDevice(QByteArray("Cam"), found);
    return found.empty() ? nullptr : dynamic_cast<CIDevice*>(found.front());
  }
  CDeviceBase* Channel(int i) { return cache->FindChannelByID(UINT(channelIds[i])); }
  // The stream a window shows, by the size it is sent at (frames reach the window fitted to it).
  QSize SourceSize(int window) {
    const auto surface = VideoSurface::Find(windows.Window(window)->VideoHwnd());
    return surface ? surface->LastSourceSize() : QSize();
  }
  QList<int> InUse() const {
    QList<int> used;
    for (int i = 0; i < TMapVideoWnds::kCount; ++i)
      if (windows.Window(i)->IsInUse())
        used << i;
    return used;
  }

  static std::uint64_t Frames(HWND window) {
    const auto surface = VideoSurface::Find(window);
    return surface ? surface->FrameCount() : 0;
  }
  // Waits until a window has been sent a few more frames.
  static bool MoreFrames(HWND window, std::uint64_t by = 3) {
    const std::uint64_t from = Frames(window);
    return WaitUntil([&] { return Frames(window) >= from + by; }, kWaitMs);
  }

  std::unique_ptr<DeviceSimulator> sim;
  LoginFrame frame;
  QWidget panel;
  TMapVideoWnds windows;
  QList<int> channelIds;
};

TEST_F(MapVideoDevsimTest, ADoubleClickOnAPinPlaysItsChannelWhosePictureMoves) {
  CMapPin* pin = Drop(Channel(1), {150, 150});
  ASSERT_TRUE(pin);
  QTest::mouseDClick(pin, Qt::LeftButton, {}, {16, 16});
  ASSERT_TRUE(WaitUntil([&] { return windows.Window(0)->IsInUse(); }));
  CMapVideoDlg* window = windows.Window(0);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Cam " + Channel(1)->GetDeviceName());
  EXPECT_EQ(window->VideoObject()->GetDeviceGuid(), Channel(1)->GetDeviceGuid());
  EXPECT_EQ(window->VideoObject()->GetMapVieoWndIndex(), 0);
  EXPECT_EQ(window->pos(), QPoint(240, 75));
  ASSERT_TRUE(WaitUntil([&] { return SourceSize(0) == kMain; }, kWaitMs));
  const QImage first = window->VideoStatic()->grab().toImage();
  EXPECT_TRUE(WaitUntil([&] { return window->VideoStatic()->grab().toImage() != first; }, kWaitMs))
      << "the picture moves";

  // The same channel again: the window it plays in stays the only one.
  QTest::mouseDClick(pin, Qt::LeftButton, {}, {16, 16});
  QTest::qWait(100);
  EXPECT_EQ(InUse(), QList<int>{0});
  // In edit mode a double click plays nothing.
  editMode = TRUE;
  QTest::mouseDClick(Drop(Channel(2), {450, 300}), Qt::LeftButton, {}, {16, 16});
  QTest::qWait(100);
  EXPECT_EQ(InUse(), QList<int>{0});
  WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(panel.grab().save(QDir::current().absoluteFilePath("map_video.png")));

  // The device model closes the window of a channel it deletes: the stream stops.
  int index = -1;
  ASSERT_TRUE(windows.FindMapVideoWnd(Channel(1)->GetDeviceGuid(), &index));
  windows.CloseMapVideoWnd(index);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(windows.FindFreeMapVideoWnd(), 0);
  EXPECT_EQ(window->windowTitle(), "");
  EXPECT_FALSE(Camera()->IsPlaying(long(Channel(1)->GetChannelNumber())));
}

// The pin dropped last lies on top, and its transparent rectangle over the icon of the one below:
// a double click on that icon opens the pin drawn there.
TEST_F(MapVideoDevsimTest, ADoubleClickOnACoveredIconOpensThePinDrawnThere) {
  CMapPin* below = Drop(Channel(2), {250, 150});
  CMapPin* above = Drop(Channel(3), {150, 150});
  ASSERT_TRUE(below && above);
  const QPoint icon = below->geometry().topLeft() + QPoint(16, 16);
  ASSERT_TRUE(above->geometry().contains(icon));
  ClickAt(icon, Qt::LeftButton, true);
  ASSERT_TRUE(WaitUntil([&] { return windows.Window(0)->IsInUse(); }));
  EXPECT_EQ(windows.Window(0)->VideoObject()->GetDeviceGuid(), Channel(2)->GetDeviceGuid());
  EXPECT_EQ(InUse(), QList<int>{0});
}

TEST_F(MapVideoDevsimTest, ADoubleClickOpensThePinDrawnOnTopWherePinsOverlap) {
  // Pins 100 pixels apart overlap (each is 192 wide): the click on the second opens the second.
  CMapPin* first = Drop(Channel(1), {150, 150});
  CMapPin* second = Drop(Channel(2), {250, 150});
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->geometry().intersects(second->geometry()));
  QTest::mouseDClick(second, Qt::LeftButton, {}, {16, 16});
  ASSERT_TRUE(WaitUntil([&] { return windows.Window(0)->IsInUse(); }));
  EXPECT_EQ(windows.Window(0)->VideoObject()->GetDeviceGuid(), Channel(2)->GetDeviceGuid());
  EXPECT_EQ(InUse(), QList<int>{0});
}

TEST_F(MapVideoDevsimTest, AtMostFourPlayAndOnlyWithTheLiveViewRightAndNoLoginOpen) {
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(windows.PlayMapVideo(Channel(i), TRUE), 1) << i;
  EXPECT_EQ(InUse(), (QList<int>{0, 1, 2, 3}));
  EXPECT_EQ(windows.FindFreeMapVideoWnd(), -1);
  // A fifth channel: nothing happens, and the answer is still 1.
  EXPECT_EQ(windows.PlayMapVideo(Channel(4), TRUE), 1);
  EXPECT_FALSE(windows.FindMapVideoWnd(Channel(4)->GetDeviceGuid(), nullptr));
  // GUIDs compare with their case.
  int index = -1;
  EXPECT_TRUE(windows.FindMapVideoWnd(Channel(2)->GetDeviceGuid(), &index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(windows.FindMapVideoWnd(Channel(2)->GetDeviceGuid().toLower(), &index) &&
               Channel(2)->GetDeviceGuid().toLower() != Channel(2)->GetDeviceGuid());

  // Stopping a window's video object frees it; it needs no right.
  TreeContext().UserRights = 0x7FFF & ~kRightLiveView;
  EXPECT_EQ(windows.PlayMapVideo(windows.Window(1)->VideoObject(), FALSE), 1);
  EXPECT_EQ(InUse(), (QList<int>{0, 2, 3}));
  // Playing needs the right 0x400 ...
  EXPECT_EQ(windows.PlayMapVideo(Channel(4), TRUE), 0);
  EXPECT_EQ(InUse(), (QList<int>{0, 2, 3}));
  // ... and no open login dialog.
  TreeContext().UserRights = 0x7FFF;
  bool loginOpen = true;
  windows.SetLoginOpenQuery([&] { return loginOpen; });
  EXPECT_EQ(windows.PlayMapVideo(Channel(4), TRUE), 0);
  loginOpen = false;
  EXPECT_EQ(windows.PlayMapVideo(Channel(4), TRUE), 1);
  EXPECT_EQ(InUse(), (QList<int>{0, 1, 2, 3}));
  EXPECT_TRUE(windows.FindMapVideoWnd(Channel(4)->GetDeviceGuid(), &index));
  EXPECT_EQ(index, 1);
}

TEST_F(MapVideoDevsimTest, AMapWindowAndAGridWindowOnOneChannelEachLeaveOnlyThemselves) {
  CVideoMngDlg grid(4);
  grid.OnInitDialog();
  grid.resize(640, 480);
  grid.show();
  RegisterVideoMngDlg(&grid);
  CMapPin* pin = Drop(Channel(0), {150, 150});
  ASSERT_TRUE(pin);
  CMapVideoDlg* map = windows.Window(0);
  CVideoPViewDlg* cell = nullptr;
  const long number = long(Channel(0)->GetChannelNumber());
  for (const bool mapFirst : {true, false}) {
    SCOPED_TRACE(mapFirst ? "the map window closes first" : "the grid window closes first");
    SendMessage(grid.GetSafeHwnd(), WM_OPEN_DEVICE_VIDEO, reinterpret_cast<WPARAM>(Channel(0)), 0);
    const auto shown = [&] {
      for (int i = 0; i < 4; ++i)
        if (grid.PreviewWnd(i)->IsPlaying() && grid.PreviewWnd(i)->ShownChannel() == Channel(0))
          cell = grid.PreviewWnd(i);
      return cell != nullptr;
    };
    cell = nullptr;
    ASSERT_TRUE(WaitUntil(shown, kWaitMs));
    QTest::mouseDClick(pin, Qt::LeftButton, {}, {16, 16});
    ASSERT_TRUE(WaitUntil([&] { return map->IsInUse(); }, kWaitMs));
    ASSERT_TRUE(MoreFrames(map->VideoHwnd()));
    ASSERT_TRUE(MoreFrames(cell->GetSafeHwnd()));
    if (mapFirst) {
      WaitUntil([] { return false; }, 300);
      EXPECT_TRUE(panel.grab().save(QDir::current().absoluteFilePath("map_and_grid_map.png")));
      EXPECT_TRUE(grid.grab().save(QDir::current().absoluteFilePath("map_and_grid_grid.png")));
    }

    if (mapFirst)
      QTest::mouseClick(map->findChild<QToolButton*>(), Qt::LeftButton);
    else
      QTest::mouseClick(cell->Button(1072), Qt::LeftButton);
    const HWND closed = mapFirst ? map->VideoHwnd() : cell->GetSafeHwnd();
    const HWND open = mapFirst ? cell->GetSafeHwnd() : map->VideoHwnd();
    ASSERT_TRUE(WaitUntil([&] { return mapFirst ? !map->IsInUse() : !cell->IsPlaying(); }));
    ASSERT_TRUE(MoreFrames(open)) << "frames already decoded may still come";
    const std::uint64_t settled = Frames(closed);
    EXPECT_TRUE(MoreFrames(open, 10)) << "the other window still plays";
    EXPECT_EQ(Frames(closed), settled) << "the closed window gets no frames";
    EXPECT_TRUE(Camera()->IsPlaying(number));

    if (mapFirst)
      QTest::mouseClick(cell->Button(1072), Qt::LeftButton);
    else
      QTest::mouseClick(map->findChild<QToolButton*>(), Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return !Camera()->IsPlaying(number); }, kWaitMs))
        << "the stream stops with its last window";
  }
}
