// The colour page against simulated cameras of two families: a read that the camera refuses
// shows 128 on every slider, a TopSee camera (type 18) takes no colours and the refusal is
// logged once, and the modal colour dialog of a window reads the same values. Picture:
// colour_dialog.png in the working folder.
#include "DeviceSimulator.h"
#include "device/tree/LoginFrame.h"
#include "device/tree/TreeFixture.h"

#include "device/DeviceTreeMessages.h"
#include "liveview/LeftBottomViewDlg.h"
#include "liveview/VideoMngDlg.h"
#include "liveview/VideoSetDlg.h"
#include "support/WaitUntil.h"
#include "widgets/BitmapSlider.h"
#include "widgets/PngButton.h"

#include <QDir>
#include <QTest>

namespace {

struct LOGGED {
  QString detail;
  int type, subType;
};

} // namespace

class ColourPageDevsimTest : public TreeFixture {
protected:
  // Called by each test instead of SetUp, since the camera family differs. A failed ASSERT in here
  // leaves only this method: a test that must not run on half-built members checks
  // HasFatalFailure() afterwards.
  void Start(std::uint32_t type) {
    sim = std::make_unique<DeviceSimulator>(SimulatorConfig{});
    QString error;
    ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
    DeviceConfig device = DeviceConfig::ForType(type, 0);
    device.dataPort = 0;
    device.httpPort = -1;
    device.channels = 1;
    device.main = device.sub = {176, 144, 10};
    ASSERT_GE(sim->AddDevice(device, &error), 0) << error.toStdString();
    const DeviceConfig running = sim->Device(0)->Config();
    const int dev = int(ExecuteInsert(
        "insert into DevMng(AreaID,ServerName,DevIP,DevPort,nType,ChannelNum,LoginName,"
        "LoginPsw) values(?,?,?,?,?,?,?,?)",
        {AddArea("Site"), "Cam", running.address, running.dataPort, int(type), 1, running.user,
         running.password}));
    const int channelId = AddChannel(dev, 1, "Gate");
    cache->SetAutoLoginPeriods({30, 50, 10});
    MakeTree();
    RegisterMainWindow(frame.GetSafeHwnd());
    auto* channel = dynamic_cast<CIDevice*>(cache->FindChannelByID(UINT(channelId)));
    ASSERT_TRUE(channel);
    parent = channel->GetParentDevice();
    ASSERT_TRUE(WaitUntil([&] { return parent->IsLogined() == 1; }, kWaitMs));
    grid = std::make_unique<CVideoMngDlg>(4);
    grid->OnInitDialog();
    grid->resize(640, 480);
    grid->show();
    RegisterVideoMngDlg(grid.get());
    SendMessage(grid->GetSafeHwnd(), WM_OPEN_DEVICE_VIDEO, reinterpret_cast<WPARAM>(parent), 0);
    // Login alone is not enough: the page is to find channel 1 connected in the selected window
    // when it first reads.
    ASSERT_TRUE(WaitUntil([&] { return parent->GetConnectState(1) == CONNECT_OK; }, kWaitMs));
    grid->SelectWindow(0);
    // Only subtype 60007 is kept, so that other log entries cannot upset the count of refusals.
    TreeContext().WriteLog = [this](const QString& detail, int type, int subType) {
      if (subType == 60007)
        logged.push_back({detail, type, subType});
    };
    TreeContext().ShowInfo = [this](const QString& text, const QString&) { shown << text; };
    // Created but not shown: a test first sets the camera's colours or failures, then calls
    // show(), which starts the first read.
    page = std::make_unique<CVideoSetDlg>();
    page->resize(262, 190);
  }
  // The hooks capture this fixture, so they are cleared before anything is torn down; nothing
  // logged during the teardown reaches the members.
  void TearDown() override {
    TreeContext().WriteLog = nullptr;
    TreeContext().ShowInfo = nullptr;
    page.reset();
    grid.reset();
    tree.reset();
    cache.reset();
    sim.reset();
    TreeFixture::TearDown();
  }
  // Slider i holds the value at place i + 1 of the list given to SetColor: {1, 60, 70, 80, 90, 0}
  // gives 60, 70, 80, 90.
  std::vector<int> Positions() {
    std::vector<int> out;
    for (int i = 0; i < 4; ++i)
      out.push_back(page->Slider(i)->GetPos());
    return out;
  }
  // True at once when no read is pending, so it must follow the call that starts the read.
  bool Settled() {
    return WaitUntil([&] { return page->ReadsPending() == 0; }, kWaitMs);
  }
  SimDevice& Camera() { return *sim->Device(0); }

  std::unique_ptr<DeviceSimulator> sim;
  LoginFrame frame;
  // Borrowed from the channel found in the cache; TearDown does not release it.
  CIDevice* parent = nullptr;
  std::unique_ptr<CVideoMngDlg> grid;
  std::unique_ptr<CVideoSetDlg> page;
  std::vector<LOGGED> logged;
  QStringList shown;
};

TEST_F(ColourPageDevsimTest, AReadTheCameraRefusesShows128AndTheNextReadTheValues) {
  Start(DEVTYPE_VORN);
  // None of these values is 128, so 128 on a slider cannot have come from the camera.
  Camera().SetColor({1, 60, 70, 80, 90, 0});
  // One failure only: the read started by show() is refused, the one after it is answered.
  Camera().FailNext(SimOp::Color, 1);
  page->show();
  ASSERT_TRUE(Settled());
  EXPECT_EQ(page->ValuesRead(), 0);
  EXPECT_EQ(Positions(), (std::vector<int>{128, 128, 128, 128}));
  EXPECT_EQ(SendMessage(page->GetSafeHwnd(), WM_SELECTED_WND_CHANGED), 1);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(page->ValuesRead(), 1);
  EXPECT_EQ(Positions(), (std::vector<int>{60, 70, 80, 90}));

  // Reads started one after another: the page takes the last one's values only.
  for (int i = 0; i < 5; ++i)
    SendMessage(page->GetSafeHwnd(), WM_SELECTED_WND_CHANGED);
  // The five reads above may still bring 60, 70, 80, 90. The sixth starts after this change, so 1,
  // 2, 3, 4 at the end shows that no older answer overwrote the last.
  Camera().SetColor({1, 1, 2, 3, 4, 0});
  SendMessage(page->GetSafeHwnd(), WM_SELECTED_WND_CHANGED);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Positions(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(ColourPageDevsimTest, ATopSeeCameraTakesNoColoursAndTheRefusalIsLoggedOnce) {
  Start(DEVTYPE_TOPSEE);
  Camera().SetColor({1, 10, 20, 30, 40, 0});
  page->show();
  ASSERT_TRUE(Settled());
  ASSERT_EQ(Positions(), (std::vector<int>{10, 20, 30, 40})) << "the values are read all the same";
  // Slider 2 is the saturation, 30 so far; the End key moves it as a user would, which makes the
  // page try to set the colour.
  QTest::keyClick(page->Slider(2), Qt::Key_End);
  ASSERT_TRUE(WaitUntil([&] { return logged.size() == 1; }, kWaitMs));
  // The condition never holds, so this waits the full 300 ms, time for a second log entry to turn
  // up.
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].type, 6);
  EXPECT_EQ(logged[0].subType, 60007);
  EXPECT_TRUE(logged[0].detail.endsWith(
      QString("Gate (%1_%2)").arg(parent->GetHostName()).arg(parent->GetRTSPPort())))
      << logged[0].detail.toStdString();
  EXPECT_TRUE(shown.contains(logged[0].detail)) << shown.join('|').toStdString();
  EXPECT_EQ(Camera().Color(1).saturation, 30) << "nothing was sent";

  // The restore button asks the camera whatever its family: the camera decides.
  QTest::mouseClick(page->DefaultButton(), Qt::LeftButton);
  // The camera's saturation goes from 30 to 128, so this request did reach it, unlike the slider's
  // change.
  EXPECT_TRUE(WaitUntil([&] { return Camera().Color(1).saturation == 128; }, kWaitMs));
}

// Clicks on a playing window read the colours again only while the panel shows its colour page.
TEST_F(ColourPageDevsimTest, ClicksReadTheColoursOnlyWhileTheColourPageShows) {
  Start(DEVTYPE_VORN);
  // Without this a failed Start would let the test go on to use a null grid.
  if (HasFatalFailure())
    return;
  // The panel has a colour page of its own, and the counts below are of that one; the fixture's
  // page stays hidden. As a local, the panel is gone before TearDown resets the grid and the
  // cache.
  CLeftBottomViewDlg panel;
  panel.resize(262, 260);
  panel.show();
  ASSERT_EQ(panel.CurrentTab(), 0);
  CVideoSetDlg& colours = panel.ColourPage();
  CVideoPViewDlg* wnd = grid->PreviewWnd(0);
  ASSERT_TRUE(WaitUntil([&] { return wnd->IsPlaying(); }, kWaitMs));
  const auto click = [&] {
    QTest::mouseClick(wnd, Qt::LeftButton, {}, QPoint(wnd->width() / 2, wnd->height() / 2));
    WaitUntil([] { return false; }, 100); // the posted notice would arrive meanwhile
  };
  // Compared with a starting count rather than 0, so reads made while the panel was set up do not
  // matter.
  const int before = colours.ReadsStarted();
  for (int i = 0; i < 3; ++i)
    click();
  EXPECT_EQ(colours.ReadsStarted(), before) << "no reader with the colour page hidden";

  QTest::mouseClick(panel.Button(CLeftBottomViewDlg::kTabIds[3]), Qt::LeftButton);
  ASSERT_EQ(panel.CurrentTab(), 3);
  // Showing the tab may start reads itself. They must end before the new count is taken, or one of
  // them could pass for the click's read.
  ASSERT_TRUE(WaitUntil([&] { return colours.ReadsPending() == 0; }, kWaitMs));
  const int shown = colours.ReadsStarted();
  click();
  // Exactly one more: a click that started two reads would go past shown + 1.
  EXPECT_TRUE(WaitUntil([&] { return colours.ReadsStarted() == shown + 1; }, kWaitMs));
  // Lets the last read finish while the panel still exists.
  EXPECT_TRUE(WaitUntil([&] { return colours.ReadsPending() == 0; }, kWaitMs));
}
