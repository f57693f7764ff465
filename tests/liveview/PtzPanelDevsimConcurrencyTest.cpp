// The PTZ pages of the lower tab panel against a simulated dome camera: panel buttons, presets
// and a cruise path move the camera, as its command log, its position and two pictures of the
// window show; the device calls run beside the user-interface thread. Pictures: ptz_panel.png,
// preset_page.png, cruise_page.png, cruise_editor.png and ptz_moved_*.png in the working folder.
#include "DeviceSimulator.h"
#include "device/tree/BoxAnswers.h"
#include "device/tree/LoginFrame.h"
#include "device/tree/TreeFixture.h"

#include "adapters/VideoSurface.h"
#include "adapters/ZelkSdk.h"
#include "device/DeviceTreeMessages.h"
#include "liveview/LeftBottomViewDlg.h"
#include "liveview/LiveViewMessages.h"
#include "liveview/PreviewMouse.h"
#include "liveview/VideoMngDlg.h"
#include "liveview/VideoPViewDlg.h"
#include "support/WaitUntil.h"
#include "widgets/BitmapSlider.h"
#include "widgets/PngButton.h"
#include "widgets/SortListCtrl.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

namespace {

using devsim::CruiseOp;
constexpr int kWaitMs = 20000;

PtzLogEntry Ptz(int command, int p1, int p2) { return {1, false, command, p1, p2}; }

PtzLogEntry Cruise(CruiseOp op, int path, int position = 0, int preset = 0, int dwell = 0,
                   int speed = 0) {
  return {1, true, int(op), path, position, preset, dwell, speed};
}

std::string Describe(const std::vector<PtzLogEntry>& log) {
  std::string text;
  for (const PtzLogEntry& e : log)
    text += (e.cruise ? "cruise " : "ptz ") + std::to_string(e.command) + " " +
            std::to_string(e.param1) + " " + std::to_string(e.param2) + "; ";
  return text;
}

} // namespace

class PtzPanelDevsimTest : public TreeFixture {
protected:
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
    device.main = device.sub = {320, 240, 10};
    ASSERT_GE(sim->AddDevice(device, &error), 0) << error.toStdString();
    const DeviceConfig running = sim->Device(0)->Config();
    const int dev = int(ExecuteInsert(
        "insert into DevMng(AreaID,ServerName,DevIP,DevPort,nType,ChannelNum,LoginName,"
        "LoginPsw) values(?,?,?,?,?,?,?,?)",
        {AddArea("Site"), "Dome", running.address, running.dataPort, DEVTYPE_VORN, 1, running.user,
         running.password}));
    channelId = AddChannel(dev, 1, "Gate");
    cache->SetAutoLoginPeriods({30, 50, 10});
    MakeTree();
    RegisterMainWindow(frame.GetSafeHwnd());
    channel = dynamic_cast<CIDevice*>(cache->FindChannelByID(UINT(channelId)));
    ASSERT_TRUE(channel);
    parent = channel->GetParentDevice();
    ASSERT_TRUE(WaitUntil([&] { return parent->IsLogined() == 1; }, kWaitMs));
    grid = std::make_unique<CVideoMngDlg>(4);
    grid->resize(640, 480);
    grid->show();
    RegisterVideoMngDlg(grid.get());
    SendMessage(grid->GetSafeHwnd(), WM_OPEN_DEVICE_VIDEO, reinterpret_cast<WPARAM>(parent), 0);
    ASSERT_TRUE(WaitUntil([&] { return grid->PreviewWnd(0)->IsPlaying(); }, kWaitMs));
    grid->SelectWindow(0);
    panel = std::make_unique<CLeftBottomViewDlg>();
    panel->resize(271, 228);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    panel->OnButton(CLeftBottomViewDlg::kTabIds[0]);
    sim->Device(0)->ClearPtzLog();
  }
  void TearDown() override {
    CCruiseDlg::s_onEditorShown = nullptr;
    CDlgCruiseSet::s_onPointEditorShown = nullptr;
    panel.reset();
    grid.reset();
    tree.reset();
    cache.reset();
    sim.reset();
    TreeFixture::TearDown();
  }

  SimDevice& Dome() { return *sim->Device(0); }
  std::vector<PtzLogEntry> Log() { return Dome().PtzLog(1); }
  // Waits until the log holds what is expected (the camera answers before the call returns, so
  // this is at once unless something is wrong).
  void ExpectLog(const std::vector<PtzLogEntry>& expected, const char* why) {
    WaitUntil([&] { return Log().size() >= expected.size(); }, 3000);
    EXPECT_EQ(Log(), expected) << why << ": " << Describe(Log());
    Dome().ClearPtzLog();
  }
  QWidget* SkinButton(const char* name) {
    return panel->PtzPage().GetSkinControl(CSkinDialog::kButtons, QString::fromLatin1(name));
  }
  void Press(const char* name) { QTest::mousePress(SkinButton(name), Qt::LeftButton, {}, {5, 5}); }
  void Release(const char* name) {
    QTest::mouseRelease(SkinButton(name), Qt::LeftButton, {}, {5, 5});
  }
  QImage Picture() {
    const auto surface = VideoSurface::Find(grid->PreviewWnd(0)->GetSafeHwnd());
    return surface ? surface->LastFrame() : QImage();
  }
  void Save(QWidget* widget, const char* name) {
    EXPECT_TRUE(widget->grab().save(QDir::current().absoluteFilePath(name)));
  }

  std::unique_ptr<DeviceSimulator> sim;
  LoginFrame frame;
  std::unique_ptr<CVideoMngDlg> grid;
  std::unique_ptr<CLeftBottomViewDlg> panel;
  int channelId = 0;
  CIDevice* channel = nullptr;
  CIDevice* parent = nullptr;
};

TEST_F(PtzPanelDevsimTest, PanelButtonsMoveTheCameraAndTheToggleSequencesHold) {
  Save(panel.get(), "ptz_panel.png");
  ASSERT_TRUE(WaitUntil([&] { return !Picture().isNull(); }, kWaitMs));
  const QImage before = Picture();
  const double pan = Dome().Ptz(1).pan;
  Press("BTN_YT_RIGHT");
  ASSERT_TRUE(WaitUntil([&] { return Dome().Ptz(1).pan > pan + 10; }, kWaitMs)) << "turns right";
  Release("BTN_YT_RIGHT");
  ExpectLog({Ptz(4, 32, 0), Ptz(0, 0, 0)}, "the speed the panel shows, then stop");
  ASSERT_TRUE(WaitUntil([&] { return Picture() != before; }, kWaitMs));
  EXPECT_TRUE(before.save(QDir::current().absoluteFilePath("ptz_moved_before.png")));
  EXPECT_TRUE(Picture().save(QDir::current().absoluteFilePath("ptz_moved_after.png")));

  Press("BTN_YT_AUTO");
  EXPECT_TRUE(panel->PtzPage().GetButtonCheck("BTN_YT_AUTO"));
  Press("BTN_YT_UP");
  Release("BTN_YT_UP");
  ExpectLog({Ptz(3, 32, 0), Ptz(1, 32, 0), Ptz(0, 0, 0)}, "auto, up, stop");
  EXPECT_FALSE(panel->PtzPage().GetButtonCheck("BTN_YT_AUTO"));
  EXPECT_EQ(panel->PtzPage().AutoOn(), 0);

  for (int i = 0; i < 2; ++i) {
    Press("BTN_LIGHT");
    Release("BTN_LIGHT");
    Press("BTN_BRUSH");
  }
  ExpectLog({Ptz(29, 32, 1), Ptz(27, 32, 1), Ptz(30, 32, 1), Ptz(28, 32, 0)},
            "light on and off both with 1; wiper on and off");

  // A release outside the pressed button sends nothing.
  Press("BTN_ADD_ZOOM");
  QTest::mouseRelease(SkinButton("BTN_ADD_ZOOM"), Qt::LeftButton, {}, {-20, -20});
  ExpectLog({Ptz(9, 32, 0)}, "zoom in keeps going");
}

TEST_F(PtzPanelDevsimTest, WithoutTheRightNothingIsSentAndEveryReleaseIsRefused) {
  BoxAnswers boxes;
  TreeContext().UserRights = 0x7FFF & ~kRightPtzControl;
  Press("BTN_YT_LEFT");
  Release("BTN_YT_LEFT");
  Press("BTN_LIGHT");
  Release("BTN_LIGHT");
  WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(Log().empty()) << Describe(Log());
  EXPECT_EQ(boxes.Take().size(), 2u);

  TreeContext().UserRights = 0x7FFF;
  grid->PreviewWnd(0)->CloseShownChannel();
  Press("BTN_YT_LEFT");
  Release("BTN_YT_LEFT");
  WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(Log().empty()) << "no channel selected: " << Describe(Log());
}

TEST_F(PtzPanelDevsimTest, TheSpeedSliderSetsTheSpeedAndTheCamerasSettings) {
  TPtzControlDlg& page = panel->PtzPage();
  EXPECT_EQ(page.GetLabelText("STATIC_SPEED_NUM"), "32");
  EXPECT_EQ(page.Slider()->GetPos(), 32) << "the slider shows the speed that is sent";
  QTest::keyClick(page.Slider(), Qt::Key_End);
  ASSERT_TRUE(WaitUntil([&] { return page.Speed() == 64; }, 5000));
  EXPECT_EQ(page.GetLabelText("STATIC_SPEED_NUM"), "64");
  page.OnSpeedMoved(12);
  Press("BTN_YT_DOWM");
  Release("BTN_YT_DOWM");
  ExpectLog({Ptz(2, 12, 0), Ptz(0, 0, 0)}, "the new speed");

  QByteArray block(ZELK_PTZ_PARAM_SIZE, '\0');
  block[0] = char(ZELK_PTZ_PARAM_SIZE);
  ASSERT_EQ(ZELK_GetServerConfig(parent->GetLoginHandle(), ZELK_CFG_PTZ_PARAM_GET, block.data(),
                                 unsigned(block.size())),
            0);
  EXPECT_EQ(int(block[40]), 12) << "the camera keeps the speed";
}

TEST_F(PtzPanelDevsimTest, PresetsAreStoredCalledAndDeletedOnTheCamera) {
  BoxAnswers boxes;
  panel->OnButton(CLeftBottomViewDlg::kTabIds[1]);
  CPresetDlg& page = panel->PresetPage();
  ASSERT_TRUE(page.isVisible());
  EXPECT_EQ(page.List()->GetItemText(9, 0), "10");
  EXPECT_EQ(page.List()->GetItemText(0, 0), "01");
  EXPECT_EQ(page.List()->GetItemText(254, 0), "255");
  EXPECT_EQ(page.List()->GetItemText(40, 1), "Preset 41") << "before any window change";

  ExecuteSql("update ChannelMng set Preset3 = ? where ChannelID = ?", {"Door's side", channelId});
  SendMessage(panel->GetSafeHwnd(), WM_SELECTED_WND_CHANGED);
  EXPECT_EQ(page.List()->GetItemText(2, 1), "Door's side");
  EXPECT_EQ(page.List()->GetItemText(40, 1), "");
  Save(panel.get(), "preset_page.png");

  // Store preset 3 here, drive away, call it back.
  const PtzPosition home = Dome().Ptz(1);
  page.NumberEdit()->setText("3");
  QTest::mouseClick(page.Button(CPresetDlg::kSetId), Qt::LeftButton);
  panel->OnButton(CLeftBottomViewDlg::kTabIds[0]);
  Press("BTN_YT_LEFT");
  ASSERT_TRUE(WaitUntil([&] { return Dome().Ptz(1).pan < home.pan - 10; }, kWaitMs));
  Release("BTN_YT_LEFT");
  const QImage away = Picture();
  panel->OnButton(CLeftBottomViewDlg::kTabIds[1]);
  const QPoint row3 = page.List()->visualItemRect(page.List()->topLevelItem(2)).center();
  QTest::mouseClick(page.List()->viewport(), Qt::LeftButton, {}, row3);
  QTest::mouseDClick(page.List()->viewport(), Qt::LeftButton, {}, row3);
  EXPECT_EQ(page.NumberEdit()->text(), "3");
  ASSERT_TRUE(WaitUntil([&] { return Dome().Ptz(1).pan == home.pan; }, 5000))
      << "back home: " << Describe(Log());
  ExpectLog({Ptz(17, 32, 3), Ptz(3, 32, 0), Ptz(0, 0, 0), Ptz(15, 32, 3)}, "set, move, call");
  EXPECT_TRUE(WaitUntil([&] { return Picture() != away; }, kWaitMs)) << "the picture went back";

  QTest::mouseClick(page.Button(CPresetDlg::kDeleteId), Qt::LeftButton);
  ExpectLog({Ptz(16, 0, 3)}, "the page passes the number first, the camera takes it second");
  EXPECT_EQ(Dome().Presets(1).count(3), 0u);

  const struct {
    const char* number;
    int button;
    bool refused;
  } range[] = {{"0", CPresetDlg::kCallId, true},     {"0", CPresetDlg::kSetId, true},
               {"256", CPresetDlg::kDeleteId, true}, {"256", CPresetDlg::kCallId, true},
               {"-1", CPresetDlg::kDeleteId, true},  {"x", CPresetDlg::kSetId, true},
               {"0", CPresetDlg::kDeleteId, false}};
  for (const auto& r : range) {
    page.NumberEdit()->setText(r.number);
    QTest::mouseClick(page.Button(r.button), Qt::LeftButton);
    EXPECT_EQ(boxes.Take().size(), r.refused ? 1u : 0u) << r.number << " " << r.button;
  }
  ExpectLog({Ptz(16, 0, 0)}, "only delete 0 goes out");
}

TEST_F(PtzPanelDevsimTest, ACruisePathIsBuiltRunAndStoppedAndStopsBeforePanelCommands) {
  BoxAnswers boxes;
  panel->OnButton(CLeftBottomViewDlg::kTabIds[2]);
  CCruiseDlg& page = panel->CruisePage();
  ASSERT_TRUE(page.isVisible());
  EXPECT_EQ(page.List()->GetItemText(1, 1), "Path 02");

  // Two presets to visit.
  for (int preset : {1, 2}) {
    parent->PTZCommand(preset == 1 ? 3 : 4, 64, 0, 1);
    WaitUntil([] { return false; }, 300);
    parent->PTZCommand(0, 0, 0, 1);
    parent->PTZCommand(17, 32, preset, 1);
  }
  Dome().ClearPtzLog();

  // In the path editor: add 1 (dwell typed with a comma), add 2, change the first, delete one,
  // refuse a dwell of 0.
  QStringList steps;
  CCruiseDlg::s_onEditorShown = [&](CDlgCruiseSet& editor) {
    const auto addPoint = [&](int presetIndex, const char* time, int speedIndex) {
      CDlgCruiseSet::s_onPointEditorShown = [&, presetIndex, time, speedIndex](CCruiseAdd& add) {
        add.PresetCombo()->setCurrentIndex(presetIndex);
        add.SpeedCombo()->setCurrentIndex(speedIndex);
        add.TimeEdit()->setText(time);
        add.OnBnClickedOk();
        if (add.isVisible()) {
          steps << "refused " + QString(time);
          add.reject();
        }
      };
    };
    addPoint(0, "1,0", 2);
    editor.OnAdd();
    addPoint(1, "0", 0);
    editor.OnAdd();
    addPoint(1, "3", 0);
    editor.OnAdd();
    steps << QString::number(editor.List()->GetItemCount());
    editor.List()->SetItemSelected(0, TRUE);
    editor.List()->setCurrentItem(editor.List()->topLevelItem(0));
    addPoint(0, "1", 4);
    editor.OnChange();
    steps << editor.List()->GetItemText(0, 1) + "/" + editor.List()->GetItemText(0, 2);
    Save(&editor, "cruise_editor.png");
    editor.accept();
  };
  page.List()->setCurrentItem(page.List()->topLevelItem(0));
  page.OnSet();
  EXPECT_EQ(steps, (QStringList{"refused 0", "2", "1/5"}));
  EXPECT_TRUE(boxes.Take().join('|').contains("Cruise Time Error: 1-3600 "));
  ExpectLog({Cruise(CruiseOp::AddPoint, 0, 33, 1, 10, 3),
             Cruise(CruiseOp::AddPoint, 0, 33, 2, 3, 1),
             Cruise(CruiseOp::ChangePoint, 0, 0, 1, 1, 5)},
            "add, add, change");
  Save(panel.get(), "cruise_page.png");

  QTest::mouseClick(page.List()->viewport(), Qt::LeftButton, {},
                    page.List()->visualItemRect(page.List()->topLevelItem(0)).center());
  QTest::mouseClick(page.Button(CCruiseDlg::kCallId), Qt::LeftButton);
  EXPECT_FALSE(page.Button(CCruiseDlg::kCallId)->isEnabled());
  EXPECT_TRUE(page.Button(CCruiseDlg::kStopId)->isEnabled());
  ASSERT_TRUE(page.LoadCruiseInfo());
  EXPECT_TRUE(page.Info().cruising);
  const QImage cruising = Picture();
  EXPECT_TRUE(WaitUntil([&] { return Picture() != cruising; }, kWaitMs)) << "the camera cruises";
  ExpectLog({Cruise(CruiseOp::Start, 0)}, "run path 0");

  // A panel command stops the cruise first.
  panel->OnButton(CLeftBottomViewDlg::kTabIds[0]);
  Press("BTN_YT_UP");
  Release("BTN_YT_UP");
  ExpectLog({Cruise(CruiseOp::Stop, 0), Ptz(1, 32, 0), Ptz(0, 0, 0)}, "stop cruise, up, stop");
  Press("BTN_YT_UP");
  Release("BTN_YT_UP");
  ExpectLog({Ptz(1, 32, 0), Ptz(0, 0, 0)}, "no cruise now: nothing more");

  panel->OnButton(CLeftBottomViewDlg::kTabIds[2]);
  QTest::mouseClick(page.Button(CCruiseDlg::kCallId), Qt::LeftButton);
  QTest::mouseClick(page.Button(CCruiseDlg::kStopId), Qt::LeftButton);
  ExpectLog({Cruise(CruiseOp::Start, 0), Cruise(CruiseOp::Stop, 0)}, "run and stop");
  EXPECT_TRUE(page.Button(CCruiseDlg::kCallId)->isEnabled());
  EXPECT_FALSE(page.Button(CCruiseDlg::kStopId)->isEnabled());

  // Deleting the second point in the editor.
  CCruiseDlg::s_onEditorShown = [&](CDlgCruiseSet& editor) {
    editor.List()->setCurrentItem(editor.List()->topLevelItem(1));
    editor.List()->SetItemSelected(1, TRUE);
    editor.OnDelete();
    steps << QString::number(editor.List()->GetItemCount());
    editor.accept();
  };
  page.OnSet();
  EXPECT_EQ(steps.last(), "1");
  ExpectLog({Cruise(CruiseOp::DeletePoint, 0, 1)}, "delete point 1");
}

TEST_F(PtzPanelDevsimTest, TheTabsShowOnePageAndFoldingHidesThemAll) {
  int folds = 0;
  panel->FoldParent = [&](int) { ++folds; };
  for (int t = 0; t < 4; ++t) {
    panel->OnButton(CLeftBottomViewDlg::kTabIds[size_t(t)]);
    for (int p = 0; p < 4; ++p)
      EXPECT_EQ(panel->Page(p)->isVisible(), p == t) << t << " " << p;
    EXPECT_TRUE(panel->Button(CLeftBottomViewDlg::kTabIds[size_t(t)])->GetChecked());
  }
  panel->OnButton(CLeftBottomViewDlg::kFoldId);
  EXPECT_EQ(folds, 1);
  EXPECT_EQ(panel->m_bFolded, 1);
  panel->OnButton(CLeftBottomViewDlg::kTabIds[1]);
  EXPECT_EQ(panel->CurrentTab(), 1);
  EXPECT_FALSE(panel->Page(1)->isVisible()) << "folded: nothing shows until unfolded";
  panel->OnButton(CLeftBottomViewDlg::kFoldId);
  EXPECT_TRUE(panel->Page(1)->isVisible());
}

TEST_F(PtzPanelDevsimTest, ClickingAnEdgeOfThePictureSteersTheCameraUntilRelease) {
  CVideoPViewDlg* wnd = grid->PreviewWnd(0);
  ASSERT_TRUE(WaitUntil([&] { return parent->GetConnectState(1) == CONNECT_OK; }, kWaitMs));
  const auto hover = [&](QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, wnd->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(wnd, &move);
  };
  const QPoint right(wnd->width() - 30, wnd->height() / 2);
  hover(right);
  EXPECT_EQ(wnd->HoverZone(), kZoneRight);
  EXPECT_EQ(wnd->cursor().shape(), Qt::SizeHorCursor);
  const double pan = Dome().Ptz(1).pan;
  QTest::mousePress(wnd, Qt::LeftButton, {}, right);
  ASSERT_TRUE(WaitUntil([&] { return Dome().Ptz(1).pan > pan + 10; }, kWaitMs));
  QTest::mouseRelease(wnd, Qt::LeftButton, {}, right);
  ExpectLog({Ptz(4, 32, 0), Ptz(0, 0, 0)}, "right at the panel's speed, then stop");

  const QPoint middle(wnd->width() / 2, wnd->height() / 2);
  hover(middle);
  EXPECT_EQ(wnd->HoverZone(), kZoneNone);
  QTest::mouseClick(wnd, Qt::LeftButton, {}, middle);
  TreeContext().UserRights = 0x7FFF & ~kRightPtzControl;
  hover(right);
  QTest::mouseClick(wnd, Qt::LeftButton, {}, right);
  WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(Log().empty()) << "the middle, or no PTZ right: " << Describe(Log());
}

TEST_F(PtzPanelDevsimTest, TheWheelAndTheZoomButtonsStepTheDigitalZoom) {
  CVideoPViewDlg* wnd = grid->PreviewWnd(0);
  ASSERT_TRUE(WaitUntil([&] { return parent->GetConnectState(1) == CONNECT_OK; }, kWaitMs));
  const auto wheel = [&](int delta) {
    const QPointF at(wnd->width() / 2.0, wnd->height() / 2.0);
    QWheelEvent event(at, wnd->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(wnd, &event);
  };
  for (int i = 0; i < 14; ++i)
    wheel(120);
  EXPECT_EQ(wnd->ZoomLevel(), 11) << "the wheel goes to 11";
  wheel(60);
  EXPECT_EQ(wnd->ZoomLevel(), 11) << "half a notch is passed on";
  for (int i = 0; i < 3; ++i)
    wheel(-120);
  EXPECT_EQ(wnd->ZoomLevel(), 8);
  QTest::mouseClick(wnd->Button(1520), Qt::LeftButton);
  QTest::mouseClick(wnd->Button(1520), Qt::LeftButton);
  EXPECT_EQ(wnd->ZoomLevel(), 9) << "the button stops at 9";
  for (int i = 0; i < 12; ++i)
    QTest::mouseClick(wnd->Button(16108), Qt::LeftButton);
  EXPECT_EQ(wnd->ZoomLevel(), 0);
  wnd->SetRestoreFrameLevel(5);
  EXPECT_EQ(wnd->RestoreFrameLevel(), 5);
  wnd->SetRestoreFrameLevel(9);
  EXPECT_EQ(wnd->RestoreFrameLevel(), 5) << "no such level";
  EXPECT_TRUE(Log().empty()) << "the digital zoom moves no camera: " << Describe(Log());
}

TEST_F(PtzPanelDevsimTest, ChoosingTheSubStreamIsKeptAndTheSameChoiceWritesNothing) {
  CVideoPViewDlg* wnd = grid->PreviewWnd(0);
  const auto stored = [&] {
    return GetFieldTextByKey("ChannelMng", "StreamType", "ChannelID", channelId);
  };
  ASSERT_EQ(parent->GetPlayStreamMode(), 0);
  SendMessage(wnd->GetSafeHwnd(), CVideoPViewDlg::kCommandStream0 + 1);
  EXPECT_EQ(parent->GetPlayStreamMode(), 1);
  EXPECT_EQ(stored(), "1");
  EXPECT_EQ(wnd->DisplayStream(), 0) << "the sub stream shows";
  ExecuteSql("update ChannelMng set StreamType = 7 where ChannelID = ?", {channelId});
  SendMessage(wnd->GetSafeHwnd(), CVideoPViewDlg::kCommandStream0 + 1);
  EXPECT_EQ(stored(), "7") << "the same stream again: nothing written";
  SendMessage(wnd->GetSafeHwnd(), CVideoPViewDlg::kCommandStream0);
  EXPECT_EQ(stored(), "0");
  EXPECT_EQ(wnd->DisplayStream(), 1);
  EXPECT_TRUE(WaitUntil([&] { return wnd->IsPlaying(); }, kWaitMs));
}
