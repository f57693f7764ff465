// The video grid against simulated devices over an encrypted database: devices log in on their
// own threads, open requests fill the windows, pictures move, layouts switch streams, a closed
// window stops its stream, and the channels shown at exit reopen in the same windows in a new
// grid over the same database. Pictures: live_grid_4.png, live_grid_9.png in the working folder.
#include "DeviceSimulator.h"
#include "device/tree/LoginFrame.h"
#include "device/tree/TreeFixture.h"

#include "adapters/VideoSurface.h"
#include "device/DeviceTreeMessages.h"
#include "device/LoginThreads.h"
#include "foundation/DebugTrace.h"
#include "liveview/LiveViewContext.h"
#include "liveview/LiveViewMessages.h"
#include "liveview/VideoMngDlg.h"
#include "support/StderrCapture.h"
#include "support/WaitUntil.h"
#include "widgets/PngButton.h"

#include <QDir>
#include <QDirIterator>
#include <QTest>

#include <functional>

namespace {

const QSize kMain(320, 240);
const QSize kSub(176, 144);

} // namespace

class LiveGridDevsimTest : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    SimulatorConfig config;
    sim = std::make_unique<DeviceSimulator>(config);
    QString error;
    ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
    const int area = AddArea("Yard");
    for (int channels : {4, 1, 1, 1}) {
      DeviceConfig device = DeviceConfig::ForType(DEVTYPE_VORN, sim->DeviceCount());
      device.dataPort = 0;
      device.httpPort = -1;
      device.channels = channels;
      device.main = {kMain.width(), kMain.height(), 10};
      device.sub = {kSub.width(), kSub.height(), 10};
      const int index = sim->AddDevice(device, &error);
      ASSERT_GE(index, 0) << error.toStdString();
      const DeviceConfig running = sim->Device(index)->Config();
      const int dev = int(ExecuteInsert(
          "insert into DevMng(AreaID,ServerName,DevIP,DevPort,nType,ChannelNum,LoginName,"
          "LoginPsw) values(?,?,?,?,?,?,?,?)",
          {area, QString("Cam %1").arg(index + 1), running.address, running.dataPort, DEVTYPE_VORN,
           channels, running.user, running.password}));
      for (int ch = 1; ch <= channels; ++ch)
        AddChannel(dev, ch, QString("View %1").arg(ch));
    }
    cache->SetAutoLoginPeriods({30, 50, 10});
    MakeTree();
    RegisterMainWindow(frame.GetSafeHwnd());
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(WaitUntil([&] { return Device(i) && Device(i)->IsLogined(); }, kWaitMs)) << i;
    LiveViewContext().PreviewWndSave = 1;
    NewGrid();
  }
  void TearDown() override {
    grid.reset();
    tree.reset();
    cache.reset(); // logs every device out before the simulator goes
    sim.reset();
    LiveViewContext().PreviewWndSave = 0;
    TreeFixture::TearDown();
  }

  void NewGrid() {
    grid.reset();
    grid = std::make_unique<CVideoMngDlg>(4);
    grid->OnInitDialog();
    grid->resize(640, 480);
    grid->show();
    RegisterVideoMngDlg(grid.get());
  }
  CIDevice* Device(int index) {
    TDeviceCache::DeviceList found;
    cache->RQueryDevice(QString("Cam %1").arg(index + 1).toUtf8(), found);
    return found.empty() ? nullptr : dynamic_cast<CIDevice*>(found.front());
  }
  void Open(CIDevice* object, int mode = 0) {
    SendMessage(grid->GetSafeHwnd(), WM_OPEN_DEVICE_VIDEO, reinterpret_cast<WPARAM>(object), mode);
  }
  bool Plays(int window) { return grid->PreviewWnd(window)->IsPlaying(); }
  QImage LastFrame(int window) {
    const auto surface = VideoSurface::Find(grid->PreviewWnd(window)->GetSafeHwnd());
    return surface ? surface->LastFrame() : QImage();
  }
  // The size of the stream the window shows.
  QSize Source(int window) {
    const auto surface = VideoSurface::Find(grid->PreviewWnd(window)->GetSafeHwnd());
    return surface ? surface->LastSourceSize() : QSize();
  }
  void Save(const char* name) {
    WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(grid->grab().save(QDir::current().absoluteFilePath(name)));
  }

  std::unique_ptr<DeviceSimulator> sim;
  LoginFrame frame;
  std::unique_ptr<CVideoMngDlg> grid;
};

TEST_F(LiveGridDevsimTest, AFourChannelDeviceFillsFourWindowsWhosePicturesMove) {
  CIDevice* cam = Device(0);
  Open(cam);
  ASSERT_TRUE(WaitUntil([&] { return Plays(0) && Plays(1) && Plays(2) && Plays(3); }, kWaitMs));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(grid->PreviewWnd(i)->ShownChannel(), cam->GetSubChannel(i)) << i;
    EXPECT_EQ(grid->PreviewWnd(i)->Title(), QString("Cam 1-Channel View %1").arg(i + 1));
  }
  ASSERT_TRUE(WaitUntil([&] { return Source(3) == kMain; }, kWaitMs)) << "main stream";
  EXPECT_TRUE(WaitUntil(
      [&] { return LastFrame(3).size() == grid->PreviewWnd(3)->Surface()->size(); }, kWaitMs))
      << "fitted to the window, which copies it as it is";
  const QImage first = grid->PreviewWnd(0)->Surface()->grab().toImage();
  EXPECT_TRUE(
      WaitUntil([&] { return grid->PreviewWnd(0)->Surface()->grab().toImage() != first; }, kWaitMs))
      << "the picture moves";
  Save("live_grid_4.png");

  // An alarm blinks a red mark into the frames, ten frames on and ten off.
  grid->PreviewWnd(1)->SetAlarmState(1);
  const auto marked = [&] {
    const QImage frame = LastFrame(1);
    return Source(1) == kMain && frame.pixelColor(177, 22) == QColor(255, 0, 0);
  };
  EXPECT_TRUE(WaitUntil(marked, kWaitMs)) << "the mark shows";
  EXPECT_TRUE(WaitUntil([&] { return !marked(); }, kWaitMs)) << "and blinks";
  EXPECT_FALSE(QColor(LastFrame(0).pixelColor(177, 22)) == QColor(255, 0, 0));
  grid->PreviewWnd(1)->SetAlarmState(0);
  // A rubber band being dragged is drawn in green instead; one of 7 pixels or less is not.
  grid->PreviewWnd(2)->SetRubberBand(QRect(40, 40, 6, 60));
  WaitUntil([] { return false; }, 300);
  EXPECT_NE(LastFrame(2).pixelColor(40, 60), QColor(0, 255, 0));
  grid->PreviewWnd(2)->SetRubberBand(QRect(40, 40, 100, 60));
  EXPECT_TRUE(
      WaitUntil([&] { return LastFrame(2).pixelColor(40, 60) == QColor(0, 255, 0); }, kWaitMs));
  grid->PreviewWnd(2)->SetRubberBand(QRect());

  // Nine windows take the sub streams, four the main ones again; the channels stay.
  grid->SetSplitMode(9, 0);
  EXPECT_TRUE(WaitUntil([&] { return Source(2) == kSub; }, kWaitMs));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(grid->PreviewWnd(i)->ShownChannel(), cam->GetSubChannel(i)) << i;
    EXPECT_TRUE(Plays(i));
    EXPECT_EQ(grid->PreviewWnd(i)->DisplayStream(), 0);
    // Too narrow for the device's name too: the channel's name alone.
    EXPECT_EQ(grid->PreviewWnd(i)->ShownTitle(), QString("Channel View %1").arg(i + 1));
  }
  Save("live_grid_9.png");
  grid->resize(700, 520); // a resize reopens nothing
  grid->SetSplitMode(4, 0);
  EXPECT_TRUE(WaitUntil([&] { return Source(2) == kMain; }, kWaitMs));
  EXPECT_TRUE(Plays(1));

  // The close button of window 2 stops its stream and selects the window after it.
  QTest::mouseClick(grid->PreviewWnd(2)->Button(1072), Qt::LeftButton);
  EXPECT_EQ(grid->PreviewWnd(2)->ShownChannel(), nullptr);
  EXPECT_EQ(cam->IsPlaying(3), 0);
  EXPECT_EQ(cam->GetSubChannel(2)->GetWndIndex(), -1);
  EXPECT_EQ(grid->SelectedWindow(), 3);
  EXPECT_EQ(cam->IsPlaying(4), 1);
}

TEST_F(LiveGridDevsimTest, DevicesOpenedOneAfterAnotherFillConsecutiveWindows) {
  for (int i = 1; i <= 3; ++i)
    Open(Device(i));
  ASSERT_TRUE(WaitUntil([&] { return Plays(0) && Plays(1) && Plays(2); }, kWaitMs));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(grid->PreviewWnd(i)->ShownChannel(), Device(i + 1)->GetSubChannel(0)) << i;
  EXPECT_FALSE(grid->PreviewWnd(3)->ShownChannel());
  EXPECT_EQ(grid->SelectedWindow(), 3);

  // The selected window's snapshot: none while it shows nothing, a picture once it plays.
  const auto pictures = [&] {
    return QDirIterator(home.dir(), {"*.jpg"}, QDir::Files, QDirIterator::Subdirectories).hasNext();
  };
  EXPECT_EQ(grid->SnapshotSelected(), 0);
  grid->SelectWindow(1);
  EXPECT_EQ(grid->SnapshotSelected(), 1);
  EXPECT_TRUE(WaitUntil(pictures, kWaitMs));

  // A channel that already plays: mode 1 leaves it, mode 2 closes it wherever it is.
  grid->SelectWindow(3);
  Open(Device(2), kOpenVideoStopAtPlaying);
  EXPECT_TRUE(Plays(1));
  Open(Device(2), kOpenVideoCloseFirst);
  EXPECT_FALSE(grid->PreviewWnd(1)->ShownChannel());
  EXPECT_EQ(Device(2)->IsPlaying(1), 0);

  // A drop moves a playing channel to the window under it.
  SendMessage(grid->GetSafeHwnd(), WM_TREE_ITEM_DROP,
              reinterpret_cast<WPARAM>(Device(1)->GetSubChannel(0)), 3);
  EXPECT_FALSE(grid->PreviewWnd(0)->ShownChannel());
  EXPECT_EQ(grid->PreviewWnd(3)->ShownChannel(), Device(1)->GetSubChannel(0));
  EXPECT_TRUE(WaitUntil([&] { return Plays(3); }, kWaitMs));
}

// The windows go one by one with the grid; one still showing a channel must not reach the
// maximised window that went before it.
TEST_F(LiveGridDevsimTest, AGridClosedWithAWindowMaximisedBeforeAPlayingOneGoesQuietly) {
  grid->SelectWindow(2);
  Open(Device(1));
  ASSERT_TRUE(WaitUntil([&] { return Plays(2); }, kWaitMs));
  CVideoPViewDlg* first = grid->PreviewWnd(0);
  QTest::mouseDClick(first, Qt::LeftButton, {}, first->Surface()->geometry().center());
  ASSERT_EQ(grid->SelectedPreviewWnd(), first);
  ASSERT_TRUE(Plays(2));
  grid.reset();
  EXPECT_EQ(Device(1)->IsPlaying(1), 0);
}

TEST_F(LiveGridDevsimTest, TalkAndSoundStayWithOneWindow) {
  Open(Device(1));
  Open(Device(2));
  ASSERT_TRUE(WaitUntil([&] { return Plays(0) && Plays(1); }, kWaitMs));
  const auto sound = [&](int index) {
    QTest::mouseClick(grid->PreviewWnd(index)->Button(1066), Qt::LeftButton);
    QCoreApplication::processEvents();
  };
  sound(0);
  EXPECT_EQ(grid->SoundIndex(), 0);
  EXPECT_SOON(Device(1)->IsOpenAudio(1) == 1);
  sound(1);
  EXPECT_EQ(grid->SoundIndex(), 1);
  EXPECT_SOON(Device(1)->IsOpenAudio(1) == 0);
  EXPECT_SOON(Device(2)->IsOpenAudio(1) == 1);
  sound(1);
  EXPECT_EQ(grid->SoundIndex(), -1) << "the window's own button turns it off";

  QTest::mouseClick(grid->PreviewWnd(0)->Button(1134), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(grid->TalkIndex(), 0);
  grid->SwapWindows(0, 2);
  EXPECT_EQ(grid->TalkIndex(), 2) << "talk follows its window";
  grid->CloseAllWindows();
  EXPECT_EQ(grid->TalkIndex(), -1);
  EXPECT_SOON(Device(1)->IsTalking(1) == 0);
  SendMessage(grid->GetSafeHwnd(), WM_TREE_ITEM_DROP,
              reinterpret_cast<WPARAM>(Device(3)->GetSubChannel(0)), 1);
  ASSERT_TRUE(WaitUntil([&] { return Plays(1); }, kWaitMs));
  QTest::mouseClick(grid->PreviewWnd(1)->Button(1134), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(grid->TalkIndex(), 1) << "after closing all, talk starts at once";
}

// With the trace on from the start: the rows saved at exit are traced with their values.
class LiveGridTracedTest : public LiveGridDevsimTest {
protected:
  void SetUp() override {
    qputenv("VORNZUD_TRACE", "1");
    LiveGridDevsimTest::SetUp();
  }
};

TEST_F(LiveGridTracedTest, TheChannelsShownAtExitReopenInTheSameWindows) {
  ASSERT_TRUE(DebugTraceEnabled()) << "the trace must be on for this test to see it";
  Open(Device(0), 0);
  ASSERT_TRUE(WaitUntil([&] { return Plays(0) && Plays(3); }, kWaitMs));
  grid->SwapWindows(0, 2);
  grid->PreviewWnd(1)->CloseShownChannel();
  std::vector<CDeviceBase*> shown;
  for (int i = 0; i < 4; ++i)
    shown.push_back(grid->PreviewWnd(i)->ShownChannel());
  ASSERT_EQ(shown[2], Device(0)->GetSubChannel(0));
  ASSERT_EQ(shown[1], nullptr);
  StderrCapture trace;
  grid->SaveWindowState();
  const QString traced = QString::fromUtf8(trace.Take());
  EXPECT_EQ(GetTableRowCount("WndMng"), 3);
  for (int i : {0, 2, 3})
    EXPECT_TRUE(traced.contains(
        QString("SaveWindowStatus:insert into WndMng(WndIndex,PreType,PreID) values('%1','0','%2')")
            .arg(i)
            .arg(shown[size_t(i)]->GetDevID())))
        << i << traced.toStdString();

  NewGrid(); // the old grid closes its windows: their streams stop
  EXPECT_EQ(Device(0)->IsPlaying(1), 0);
  PostMessage(grid->GetSafeHwnd(), WM_AUTO_PREVIEW);
  ASSERT_TRUE(WaitUntil([&] { return Plays(0) && Plays(2) && Plays(3); }, kWaitMs));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(grid->PreviewWnd(i)->ShownChannel(), shown[size_t(i)]) << i;

  // A saved channel that no longer exists leaves its window empty.
  ExecuteSql("update WndMng set PreID = 9999 where WndIndex = '3'");
  NewGrid();
  grid->RestoreWindowState();
  ASSERT_TRUE(WaitUntil([&] { return Plays(0) && Plays(2); }, kWaitMs));
  EXPECT_EQ(grid->PreviewWnd(3)->ShownChannel(), nullptr);
}

// The first digital zoom centres where the mouse is: on a fresh window, and on the channel that
// replaced another in the same window.
TEST_F(LiveGridDevsimTest, TheFirstZoomCentresAtTheMouseOnAFreshWindowAndAfterAChannelChange) {
  CVideoPViewDlg* wnd = grid->PreviewWnd(0);
  const auto zoomAt = [&](QPoint at) {
    QWheelEvent wheel(at, wnd->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(wnd, &wheel);
    return wnd->ZoomRect();
  };
  const auto playing = [&](CIDevice* channel) {
    return wnd->ShownChannel() == channel && wnd->IsPlaying() &&
           channel->GetParentDevice()->GetConnectState(1) == CONNECT_OK && Source(0).isValid();
  };
  ASSERT_TRUE(wnd->OpenChannel(Device(1)->GetSubChannel(0)));
  ASSERT_TRUE(WaitUntil([&] { return playing(Device(1)->GetSubChannel(0)); }, kWaitMs));
  const QSize picture = Source(0);
  const QPoint corner(wnd->width() - 2, wnd->height() - 2);
  const ZOOM_RECT first = zoomAt(corner);
  EXPECT_EQ(first.x2, picture.width()) << "the bottom-right part, where the mouse is";
  EXPECT_EQ(first.y2, picture.height());
  EXPECT_GT(first.x1, 0);

  ASSERT_TRUE(wnd->OpenChannel(Device(2)->GetSubChannel(0)));
  ASSERT_TRUE(WaitUntil([&] { return playing(Device(2)->GetSubChannel(0)); }, kWaitMs));
  EXPECT_EQ(wnd->ZoomLevel(), 0);
  const QPoint middle(wnd->width() / 2, wnd->height() / 2);
  const ZOOM_RECT whole{0, double(Source(0).width()), 0, double(Source(0).height())};
  EXPECT_EQ(zoomAt(middle), DigitalZoomRect(1, Source(0), whole, middle, wnd->size()))
      << "centred on the middle of the new channel's whole picture";
}

// The first wheel zoom after the window's stream changed size centres where the mouse is in the
// stream now shown, on every road that switches the stream: the grid going from 4 to 9 windows
// (main to sub), the window maximised in 9 (sub to main) and restored (main to sub).
TEST_F(LiveGridDevsimTest, TheFirstZoomAfterTheStreamChangedSizeCentresAtTheMouse) {
  CVideoPViewDlg* wnd = grid->PreviewWnd(0);
  ASSERT_TRUE(wnd->OpenChannel(Device(1)->GetSubChannel(0)));
  ASSERT_TRUE(WaitUntil([&] { return wnd->IsPlaying() && Source(0) == kMain; }, kWaitMs));
  struct Road {
    const char* name;
    std::function<void()> go;
    QSize shown;
  } roads[] = {
      {"4 to 9 windows", [&] { grid->SetSplitMode(9, 0); }, kSub},
      {"maximised", [&] { wnd->ToggleMaximize(); }, kMain},
      {"restored", [&] { wnd->ToggleMaximize(); }, kSub},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    road.go();
    ASSERT_TRUE(WaitUntil([&] { return Source(0) == road.shown; }, kWaitMs));
    ASSERT_EQ(wnd->ZoomLevel(), 0);
    const QPoint middle(wnd->width() / 2, wnd->height() / 2);
    QWheelEvent wheel(middle, wnd->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(wnd, &wheel);
    const ZOOM_RECT whole{0, double(road.shown.width()), 0, double(road.shown.height())};
    EXPECT_EQ(wnd->ZoomRect(), DigitalZoomRect(1, road.shown, whole, middle, wnd->size()))
        << "centred on the middle of the picture shown";
    wnd->SetZoomLevel(0);
  }
}
