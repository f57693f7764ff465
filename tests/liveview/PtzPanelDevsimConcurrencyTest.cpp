// The PTZ pages of the lower tab panel against a simulated dome camera: panel buttons, presets
// and a cruise path move the camera, as its command log, its position and two pictures of the
// window show; the device calls run beside the user-interface thread. Pictures: ptz_panel.png,
// preset_page.png, cruise_page.png, cruise_editor.png and ptz_moved_*.png in the working folder.
#include "DeviceSimulator.h"
#include "device/tree/BoxAnswers.h"
#include "device/tree/LoginFrame.h"
#include "device/tree/TreeFixture.h"

#include "adapters/DevsimDevice.h"
#include "adapters/VideoSurface.h"
#include "adapters/ZelkSdk.h"
#include "device/DeviceTreeMessages.h"
#include "foundation/LanTable.h"
#include "liveview/LeftBottomViewDlg.h"
#include "liveview/LiveViewContext.h"
#include "liveview/LiveViewMessages.h"
#include "liveview/PreviewMenu.h"
#include "liveview/PreviewMouse.h"
#include "liveview/PtzControlExDlg.h"
#include "liveview/PtzDrive.h"
#include "liveview/VideoMngDlg.h"
#include "liveview/VideoPViewDlg.h"
#include "liveview/VideoSetDlg.h"
#include "platform/ThreadHandoff.h"
#include "support/LookCheck.h"
#include "support/WaitUntil.h"
#include "widgets/BitmapSlider.h"
#include "widgets/MyMenu.h"
#include "widgets/PngButton.h"
#include "widgets/SortListCtrl.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using devsim::CruiseOp;
// How long the client waits for a reply the device holds: far longer than a test waits for an
// event.
int HeldReplyMs() { return Scaled(5 * kWaitMs); }
// A bound far below the hold and far above what a busy machine takes for a click: a
// user-interface thread that waited for a held reply passes it.
constexpr long long kHeldMs = kWaitMs / 2;

// An expected entry for channel 1 as the camera's log holds it. The fields not listed take their
// defaults, so comparing with this also demands that preset, dwell and speed were left unset.
PtzLogEntry Ptz(int command, int p1, int p2) { return {1, false, command, p1, p2}; }

// The operation goes into the command field, the path into the first parameter and the position
// into the second. Cruise(CruiseOp::AddPoint, 0, 33, 1, 10, 3) is path 0, position 33, preset 1,
// dwell 10, speed 3.
PtzLogEntry Cruise(CruiseOp op, int path, int position = 0, int preset = 0, int dwell = 0,
                   int speed = 0) {
  return {1, true, int(op), path, position, preset, dwell, speed};
}

// Turns a log into the text shown when a check fails. It prints the command and two parameters of
// an entry but not preset, dwell or speed, so two cruise points that differ just there read the
// same.
std::string Describe(const std::vector<PtzLogEntry>& log) {
  std::string text;
  for (const PtzLogEntry& e : log)
    text += (e.cruise ? "cruise " : "ptz ") + std::to_string(e.command) + " " +
            std::to_string(e.param1) + " " + std::to_string(e.param2) + "; ";
  return text;
}

} // namespace

// Runs the real panel, window grid, device cache and tree against one simulated camera with one
// channel. A test acts on the widgets and then asks the simulator what it received, so both ends
// of a command are checked.
class PtzPanelDevsimTest : public TreeFixture {
protected:
  // The steps depend on each other: the device must run before its row is stored, the row must
  // exist before the tree and cache look for it, and the login must be through before a window can
  // play. A failed ASSERT ends SetUp and skips the test body, but TearDown still runs.
  void SetUp() override {
    TreeFixture::SetUp();
    SimulatorConfig config;
    config.searchPort = 0;
    sim = std::make_unique<DeviceSimulator>(config);
    QString error;
    ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
    DeviceConfig device = DeviceConfig::ForType(DEVTYPE_VORN, 0);
    device.dataPort = 0;
    device.httpPort = 0;
    device.channels = 1;
    device.main = device.sub = {320, 240, 10};
    ASSERT_GE(sim->AddDevice(device, &error), 0) << error.toStdString();
    // The ports were asked for as 0, so the row below takes address, ports, user and password from
    // the running device rather than from the requested configuration.
    const DeviceConfig running = sim->Device(0)->Config();
    const int dev = int(ExecuteInsert(
        "insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,ChannelNum,LoginName,"
        "LoginPsw) values(?,?,?,?,?,?,?,?,?)",
        {AddArea("Site"), "Dome", running.address, running.dataPort, running.httpPort, DEVTYPE_VORN,
         1, running.user, running.password}));
    channelId = AddChannel(dev, 1, "Gate");
    // The options are static and are set before the tree and cache start the login, so that the
    // session uses them. The call is virtual: a derived fixture changes the session by overriding
    // SessionOptions, without a SetUp of its own.
    DevsimDevice::SetSessionOptions(SessionOptions());
    cache->SetAutoLoginPeriods({30, 50, 10});
    MakeTree();
    RegisterMainWindow(frame.GetSafeHwnd());
    channel = dynamic_cast<CIDevice*>(cache->FindChannelByID(UINT(channelId)));
    ASSERT_TRUE(channel);
    parent = channel->GetParentDevice();
    // No login is called for here. The automatic login configured above has to bring the device
    // up, and this waits for its result.
    ASSERT_TRUE(WaitUntil([&] { return parent->IsLogined() == 1; }, kWaitMs));
    grid = std::make_unique<CVideoMngDlg>(4);
    grid->OnInitDialog();
    grid->resize(640, 480);
    grid->show();
    RegisterVideoMngDlg(grid.get());
    SendMessage(grid->GetSafeHwnd(), WM_OPEN_DEVICE_VIDEO, reinterpret_cast<WPARAM>(parent), 0);
    ASSERT_TRUE(WaitUntil([&] { return grid->PreviewWnd(0)->IsPlaying(); }, kWaitMs));
    // The PTZ, preset, cruise and colour pages act on the channel of the selected window, so the
    // window that plays the camera is selected explicitly.
    grid->SelectWindow(0);
    panel = std::make_unique<CLeftBottomViewDlg>();
    panel->resize(271, 228);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    panel->OnButton(CLeftBottomViewDlg::kTabIds[0]);
    // Whatever was logged during login and start of the picture is dropped, so that a test
    // compares just its own commands.
    sim->Device(0)->ClearPtzLog();
  }
  // The hooks are static or global and hold lambdas that refer to locals of a finished test, so
  // they are cleared before anything else. The objects then go in the reverse of their order of
  // creation, which keeps the simulator alive until the windows, tree and cache that talk to it
  // are gone.
  void TearDown() override {
    CCruiseDlg::s_onEditorShown = nullptr;
    CDlgCruiseSet::s_onPointEditorShown = nullptr;
    LiveViewContext().RemoteConfig = nullptr;
    CPresetDlg::s_onNameEditorShown = nullptr;
    panel.reset();
    grid.reset();
    tree.reset();
    cache.reset();
    sim.reset();
    // The session options outlive the fixture object, so the defaults are put back for the next
    // test.
    DevsimDevice::SetSessionOptions({});
    TreeFixture::TearDown();
  }

  // SetUp asks for these before the first login. The empty options give a session with the default
  // timeouts.
  virtual DevsimOptions SessionOptions() const { return {}; }
  SimDevice& Dome() { return *sim->Device(0); }
  std::vector<PtzLogEntry> Log() { return Dome().PtzLog(1); }
  // Waits until the log holds what is expected (the camera answers before the call returns, so
  // this is at once unless something is wrong).
  void ExpectLog(const std::vector<PtzLogEntry>& expected, const char* why) {
    // The result of the wait is ignored on purpose of the next line, which reports a missing entry
    // with the whole log. With an empty expectation this returns at once, so tests that expect
    // silence wait a fixed time and check Log() themselves.
    WaitUntil([&] { return Log().size() >= expected.size(); }, 3000);
    EXPECT_EQ(Log(), expected) << why << ": " << Describe(Log());
    // Clearing here makes successive calls independent: the next expectation covers just what
    // arrives after this one.
    Dome().ClearPtzLog();
  }
  QWidget* SkinButton(const char* name) {
    return panel->PtzPage().GetSkinControl(CSkinDialog::kButtons, QString::fromLatin1(name));
  }
  // Sends the press alone, without a release, because the camera moves between the two and the
  // tests look at it during that time.
  void Press(const char* name) { QTest::mousePress(SkinButton(name), Qt::LeftButton, {}, {5, 5}); }
  // Presses and waits until the camera has the press: a release before that takes its place.
  void PressUntilSent(const char* name) {
    // The command number comes from the same mapping the panel uses, so the wait follows the
    // button's name and not a number repeated in the test.
    const int command = PtzButtonCommand(QString::fromLatin1(name));
    Press(name);
    // The entry is searched for in the whole log and not expected at the front, since a press can
    // put a cruise stop before its own command. An ASSERT here leaves this helper, not the calling
    // test.
    ASSERT_TRUE(WaitUntil(
        [&] {
          const std::vector<PtzLogEntry> log = Log();
          return std::any_of(log.begin(), log.end(), [&](const PtzLogEntry& e) {
            return !e.cruise && e.command == command;
          });
        },
        kWaitMs))
        << name << ": " << Describe(Log());
  }
  // Releases at the point where Press pressed, which is inside the button. A release outside it
  // sends nothing, as the zoom button shows.
  void Release(const char* name) {
    QTest::mouseRelease(SkinButton(name), Qt::LeftButton, {}, {5, 5});
  }
  // Opens the window's menu with a right click and chooses the command, through the stream
  // submenu when it lies there (0: closes the menu); the items are left in menuItems.
  void ChooseFromWindowMenu(CVideoPViewDlg* wnd, UINT command, bool inSubmenu = false) {
    // The items are appended, so the list of an earlier menu has to go first.
    menuItems.clear();
    if (!inSubmenu) {
      OnNextMenu(command);
    } else {
      // The timer is armed before the right click at the end of this method opens the menu,
      // because the choice has to be made while the popup is up.
      QTimer::singleShot(50, [this, command] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        // The stream submenu is the first item of the menu. value(0) gives null for a menu without
        // actions, which the next check catches instead of reading past the end.
        QAction* streams = menu->actions().value(0);
        ASSERT_TRUE(streams && streams->menu());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(streams).center());
        // The submenu gets another 50 ms to open after the click. Its pointer is captured by
        // value, since the outer lambda has returned by the time this one runs.
        QTimer::singleShot(50, [this, command, sub = streams->menu()] {
          for (QAction* action : sub->actions()) {
            // The text is noted before any click on it, so a check mark in menuItems shows the
            // state before the choice.
            menuItems << action->text() + (action->isChecked() ? " (checked)" : "");
            if (action->data().toUInt() == command)
              QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(action).center());
          }
          // When no action matched the command, a popup is still open and would keep the menu
          // waiting, so it is closed here.
          if (QApplication::activePopupWidget())
            QApplication::activePopupWidget()->close();
        });
      });
    }
    const QPoint middle(wnd->width() / 2, wnd->height() / 2);
    QTest::mouseClick(wnd, Qt::RightButton, {}, middle);
  }
  // A delta of 120 is one notch of an ordinary wheel and a negative one turns it back. The event
  // is delivered directly, so the window has handled it when this returns.
  void Wheel(CVideoPViewDlg* wnd, int delta) {
    const QPointF at(wnd->width() / 2.0, wnd->height() / 2.0);
    QWheelEvent event(at, wnd->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(wnd, &event);
  }
  // Sends a move with the given buttons held, as in a drag. A global point of (0, 0) counts as not
  // given and is worked out from the local one.
  void Move(QWidget* wnd, QPoint at, Qt::MouseButtons buttons, QPoint global = {}) {
    QMouseEvent move(QEvent::MouseMove, at, global.isNull() ? wnd->mapToGlobal(at) : global,
                     Qt::NoButton, buttons, {});
    QApplication::sendEvent(wnd, &move);
  }
  // Gives the last frame drawn in window 0, or a null image while that window has no surface.
  // Tests that compare pictures first wait for one that is not null, or take it while the camera
  // plays.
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
  // Both pointers are borrowed from the cache, and the fixture does not delete them. The parent
  // stands for the device that takes the commands, the channel for what a window shows.
  CIDevice* channel = nullptr;
  CIDevice* parent = nullptr;
};

// Follows a held button from the panel to the camera and back as a changed picture, then checks
// the buttons that keep a state between presses.
TEST_F(PtzPanelDevsimTest, PanelButtonsMoveTheCameraAndTheToggleSequencesHold) {
  Save(panel.get(), "ptz_panel.png");
  ASSERT_TRUE(WaitUntil([&] { return !Picture().isNull(); }, kWaitMs));
  const QImage before = Picture();
  // The camera turns as long as the button is held, so the test waits for 10 more than the
  // starting pan and not for an exact value.
  const double pan = Dome().Ptz(1).pan;
  Press("BTN_YT_RIGHT");
  ASSERT_TRUE(WaitUntil([&] { return Dome().Ptz(1).pan > pan + 10; }, kWaitMs)) << "turns right";
  Release("BTN_YT_RIGHT");
  ExpectLog({Ptz(4, 32, 0), Ptz(0, 0, 0)}, "the speed the panel shows, then stop");
  ASSERT_TRUE(WaitUntil([&] { return Picture() != before; }, kWaitMs));
  EXPECT_TRUE(before.save(QDir::current().absoluteFilePath("ptz_moved_before.png")));
  EXPECT_TRUE(Picture().save(QDir::current().absoluteFilePath("ptz_moved_after.png")));

  // The auto button takes effect on its press and stays checked without a release. It logs command
  // 3, the same command the left button sends.
  Press("BTN_YT_AUTO");
  EXPECT_TRUE(panel->PtzPage().GetButtonCheck("BTN_YT_AUTO"));
  PressUntilSent("BTN_YT_UP");
  Release("BTN_YT_UP");
  // Three entries and not four: pressing up takes over from the automatic turn without a stop in
  // between, and it also unchecks the auto button.
  ExpectLog({Ptz(3, 32, 0), Ptz(1, 32, 0), Ptz(0, 0, 0)}, "auto, up, stop");
  EXPECT_FALSE(panel->PtzPage().GetButtonCheck("BTN_YT_AUTO"));
  EXPECT_EQ(panel->PtzPage().AutoOn(), 0);

  // Two rounds switch light and wiper on and off again. The first round logs 29 and 27, the second
  // 30 and 28, and the releases of the light button add nothing.
  for (int i = 0; i < 2; ++i) {
    Press("BTN_LIGHT");
    Release("BTN_LIGHT");
    Press("BTN_BRUSH");
  }
  ExpectLog({Ptz(29, 32, 1), Ptz(27, 32, 1), Ptz(30, 32, 1), Ptz(28, 32, 0)},
            "light on and off both with 1; wiper on and off");

  // A release outside the pressed button sends nothing.
  Press("BTN_ADD_ZOOM");
  // The point (-20, -20) lies above and to the left of the button, so this is a release outside it
  // and the log keeps the zoom command alone.
  QTest::mouseRelease(SkinButton("BTN_ADD_ZOOM"), Qt::LeftButton, {}, {-20, -20});
  ExpectLog({Ptz(9, 32, 0)}, "zoom in keeps going");
}

// Covers the two conditions a panel command needs: the PTZ right, and a channel in the selected
// window. Missing either, the camera's log stays empty.
TEST_F(PtzPanelDevsimTest, WithoutTheRightNothingIsSentAndEveryReleaseIsRefused) {
  BoxAnswers boxes;
  // Takes one right out of the full set, so a refusal can come from this right alone.
  TreeContext().UserRights = 0x7FFF & ~kRightPtzControl;
  Press("BTN_YT_LEFT");
  Release("BTN_YT_LEFT");
  Press("BTN_LIGHT");
  Release("BTN_LIGHT");
  // There is no event to wait for when nothing should happen, so the condition is false and the
  // call just runs for 300 ms, giving a stray command time to arrive.
  WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(Log().empty()) << Describe(Log());
  // Two boxes for two buttons: the press of a button stays silent and its release brings the
  // message.
  EXPECT_EQ(boxes.Take().size(), 2u);

  TreeContext().UserRights = 0x7FFF;
  grid->PreviewWnd(0)->CloseShownChannel();
  Press("BTN_YT_LEFT");
  Release("BTN_YT_LEFT");
  WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(Log().empty()) << "no channel selected: " << Describe(Log());
}

// The speed goes two ways: into the commands the panel sends next, and into the camera's own
// stored settings, which are read back at the end.
TEST_F(PtzPanelDevsimTest, TheSpeedSliderSetsTheSpeedAndTheCamerasSettings) {
  TPtzControlDlg& page = panel->PtzPage();
  EXPECT_EQ(page.GetLabelText("STATIC_SPEED_NUM"), "32");
  EXPECT_EQ(page.Slider()->GetPos(), 32) << "the slider shows the speed that is sent";
  QTest::keyClick(page.Slider(), Qt::Key_End);
  ASSERT_TRUE(WaitUntil([&] { return page.Speed() == 64; }, 5000));
  EXPECT_EQ(page.GetLabelText("STATIC_SPEED_NUM"), "64");
  // Calls the page's handler directly with a value that is neither the start of 32 nor the maximum
  // of 64, so that both later checks can come from this change alone.
  page.OnSpeedMoved(12);
  PressUntilSent("BTN_YT_DOWM");
  Release("BTN_YT_DOWM");
  ExpectLog({Ptz(2, 12, 0), Ptz(0, 0, 0)}, "the new speed");

  QByteArray block(ZELK_PTZ_PARAM_SIZE, '\0');
  // The first byte of the block carries its size, in addition to the size passed to the call.
  block[0] = char(ZELK_PTZ_PARAM_SIZE);
  ASSERT_EQ(ZELK_GetServerConfig(parent->GetLoginHandle(), ZELK_CFG_PTZ_PARAM_GET, block.data(),
                                 unsigned(block.size())),
            0);
  // Byte 40 of the answer holds the speed. It is read from the camera, so it shows that the slider
  // wrote to the device and did not just change the label.
  EXPECT_EQ(int(block[40]), 12) << "the camera keeps the speed";
}

// Presets live in two places: positions on the camera, reached by number, and names in the
// channel's database row. The test follows both, then the limits of the number field.
TEST_F(PtzPanelDevsimTest, PresetsAreStoredCalledAndDeletedOnTheCamera) {
  BoxAnswers boxes;
  panel->OnButton(CLeftBottomViewDlg::kTabIds[1]);
  CPresetDlg& page = panel->PresetPage();
  ASSERT_TRUE(page.isVisible());
  // A row's index is the preset number less one, and numbers below 10 get a leading zero: row 0 is
  // "01", row 9 is "10", row 254 is "255".
  EXPECT_EQ(page.List()->GetItemText(9, 0), "10");
  EXPECT_EQ(page.List()->GetItemText(0, 0), "01");
  EXPECT_EQ(page.List()->GetItemText(254, 0), "255");
  EXPECT_EQ(page.List()->GetItemText(40, 1), "Preset 41") << "before any window change";

  // The name is changed behind the page's back, so the new text can appear only when the message
  // below makes the page read the row again. The apostrophe travels as a bound value and needs no
  // escaping.
  ExecuteSql("update ChannelMng set Preset3 = ? where ChannelID = ?", {"Door's side", channelId});
  SendMessage(panel->GetSafeHwnd(), WM_SELECTED_WND_CHANGED);
  EXPECT_EQ(page.List()->GetItemText(2, 1), "Door's side");
  // After a read, a preset without a stored name shows an empty text, where the untouched list
  // showed "Preset 41".
  EXPECT_EQ(page.List()->GetItemText(40, 1), "");
  Save(panel.get(), "preset_page.png");

  // Store preset 3 here, drive away, call it back.
  const PtzPosition home = Dome().Ptz(1);
  page.NumberEdit()->setText("3");
  QTest::mouseClick(page.Button(CPresetDlg::kSetId), Qt::LeftButton);
  panel->OnButton(CLeftBottomViewDlg::kTabIds[0]);
  Press("BTN_YT_LEFT");
  // The camera has to be clearly away from the stored position, otherwise the return further down
  // would prove nothing.
  ASSERT_TRUE(WaitUntil([&] { return Dome().Ptz(1).pan < home.pan - 10; }, kWaitMs));
  Release("BTN_YT_LEFT");
  const QImage away = Picture();
  panel->OnButton(CLeftBottomViewDlg::kTabIds[1]);
  // Preset 3 sits in row 2. The click puts its number into the edit field and the double click
  // calls it.
  const QPoint row3 = page.List()->visualItemRect(page.List()->topLevelItem(2)).center();
  QTest::mouseClick(page.List()->viewport(), Qt::LeftButton, {}, row3);
  QTest::mouseDClick(page.List()->viewport(), Qt::LeftButton, {}, row3);
  EXPECT_EQ(page.NumberEdit()->text(), "3");
  // The pan is compared exactly, because a called preset puts back the stored value and does not
  // steer towards it by time.
  ASSERT_TRUE(WaitUntil([&] { return Dome().Ptz(1).pan == home.pan; }, 5000))
      << "back home: " << Describe(Log());
  ExpectLog({Ptz(17, 32, 3), Ptz(3, 32, 0), Ptz(0, 0, 0), Ptz(15, 32, 3)}, "set, move, call");
  EXPECT_TRUE(WaitUntil([&] { return Picture() != away; }, kWaitMs)) << "the picture went back";

  // The number field still holds 3 from the double click, and that is what the delete button uses.
  QTest::mouseClick(page.Button(CPresetDlg::kDeleteId), Qt::LeftButton);
  ExpectLog({Ptz(16, 0, 3)}, "the page passes the number first, the camera takes it second");
  EXPECT_EQ(Dome().Presets(1).count(3), 0u);

  // Set and call accept 1 to 255, while delete also accepts 0. Of the seven rows six are refused
  // with one box each, and the last, delete with 0, goes through without a box.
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
  // The log was last cleared before the loop, so this single entry covers all seven cases
  // together.
  ExpectLog({Ptz(16, 0, 0)}, "only delete 0 goes out");
}

// Builds a path through the two nested editors, runs it, and checks that a panel command ends a
// running cruise before it moves the camera. The list and the buttons follow the camera's answers,
// so most steps wait.
TEST_F(PtzPanelDevsimTest, ACruisePathIsBuiltRunAndStoppedAndStopsBeforePanelCommands) {
  BoxAnswers boxes;
  panel->OnButton(CLeftBottomViewDlg::kTabIds[2]);
  CCruiseDlg& page = panel->CruisePage();
  ASSERT_TRUE(page.isVisible());
  EXPECT_EQ(page.List()->GetItemText(1, 1), "Path 02");

  // Two presets to visit.
  for (int preset : {1, 2}) {
    // Sent straight to the device, past the panel. Preset 1 is stored after a turn with command 3
    // and preset 2 after one with command 4, so the two lie apart and the cruise between them
    // changes the picture.
    parent->PTZCommand(preset == 1 ? 3 : 4, 64, 0, 1);
    WaitUntil([] { return false; }, 300);
    parent->PTZCommand(0, 0, 0, 1);
    parent->PTZCommand(17, 32, preset, 1);
  }
  // The commands that set up the presets are not part of what the test checks.
  Dome().ClearPtzLog();

  // In the path editor: add 1 (dwell typed with a comma), add 2, change the first, delete one,
  // refuse a dwell of 0.
  QStringList steps;
  // Runs while OnSet has the path editor open, and plays the user's part there. It must close the
  // editor itself, or OnSet would not return.
  CCruiseDlg::s_onEditorShown = [&](CDlgCruiseSet& editor) {
    const auto addPoint = [&](int presetIndex, const char* time, int speedIndex) {
      // The hook runs later, inside OnAdd or OnChange, when the parameters of addPoint are gone.
      // They are therefore captured by value, while steps is reached by reference.
      CDlgCruiseSet::s_onPointEditorShown = [&, presetIndex, time, speedIndex](CCruiseAdd& add) {
        add.PresetCombo()->setCurrentIndex(presetIndex);
        add.SpeedCombo()->setCurrentIndex(speedIndex);
        add.TimeEdit()->setText(time);
        add.OnBnClickedOk();
        // A point editor that is still visible after OK has refused its input. That is noted, and
        // the dialog is rejected so that the editor behind it can go on.
        if (add.isVisible()) {
          steps << "refused " + QString(time);
          add.reject();
        }
      };
    };
    // The comma is dropped from the number, so "1,0" is a dwell of 10. Index 0 is preset 1 and
    // index 2 is speed 3, which gives the first AddPoint entry below.
    addPoint(0, "1,0", 2);
    editor.OnAdd();
    addPoint(1, "0", 0);
    editor.OnAdd();
    addPoint(1, "3", 0);
    editor.OnAdd();
    // Three points were entered and one refused, so two must appear. The list fills from the
    // camera, hence the wait.
    WaitUntil([&] { return editor.List()->GetItemCount() == 2; }, kWaitMs);
    steps << QString::number(editor.List()->GetItemCount());
    editor.List()->SetItemSelected(0, TRUE);
    editor.List()->setCurrentItem(editor.List()->topLevelItem(0));
    // Changes the first point to a dwell of 1 and speed index 4, which is speed 5. The row's
    // columns then read "1" and "5", noted as "1/5".
    addPoint(0, "1", 4);
    editor.OnChange();
    WaitUntil([&] { return editor.List()->GetItemText(0, 2) == "5"; }, kWaitMs);
    steps << editor.List()->GetItemText(0, 1) + "/" + editor.List()->GetItemText(0, 2);
    Save(&editor, "cruise_editor.png");
    editor.accept();
  };
  page.List()->setCurrentItem(page.List()->topLevelItem(0));
  page.OnSet();
  EXPECT_EQ(steps, (QStringList{"refused 0", "2", "1/5"}));
  EXPECT_TRUE(boxes.Take().join('|').contains("Cruise Time Error: 1-3600 "));
  // New points go out with position 33, while a change names the position of the point itself,
  // here 0. The refused dwell of 0 left no entry.
  ExpectLog({Cruise(CruiseOp::AddPoint, 0, 33, 1, 10, 3),
             Cruise(CruiseOp::AddPoint, 0, 33, 2, 3, 1),
             Cruise(CruiseOp::ChangePoint, 0, 0, 1, 1, 5)},
            "add, add, change");
  Save(panel.get(), "cruise_page.png");

  QTest::mouseClick(page.List()->viewport(), Qt::LeftButton, {},
                    page.List()->visualItemRect(page.List()->topLevelItem(0)).center());
  QTest::mouseClick(page.Button(CCruiseDlg::kCallId), Qt::LeftButton);
  // The buttons follow what the camera reports about the cruise, which arrives some time after the
  // click.
  EXPECT_SOON(!page.Button(CCruiseDlg::kCallId)->isEnabled());
  EXPECT_TRUE(page.Button(CCruiseDlg::kStopId)->isEnabled());
  ASSERT_TRUE(page.LoadCruiseInfo());
  // Both conditions are needed: with a read still pending the page could show an older answer.
  EXPECT_SOON(page.InfoReadsPending() == 0 && page.Info().cruising);
  const QImage cruising = Picture();
  EXPECT_TRUE(WaitUntil([&] { return Picture() != cruising; }, kWaitMs)) << "the camera cruises";
  ExpectLog({Cruise(CruiseOp::Start, 0)}, "run path 0");

  // A panel command stops the cruise first.
  panel->OnButton(CLeftBottomViewDlg::kTabIds[0]);
  PressUntilSent("BTN_YT_UP");
  Release("BTN_YT_UP");
  // The cruise stop must come before the movement. PressUntilSent waits for the up command itself,
  // so the release cannot overtake it while the cruise is being stopped.
  ExpectLog({Cruise(CruiseOp::Stop, 0), Ptz(1, 32, 0), Ptz(0, 0, 0)}, "stop cruise, up, stop");
  PressUntilSent("BTN_YT_UP");
  Release("BTN_YT_UP");
  // The same button again sends no cruise stop, which shows that the stop depends on a running
  // cruise and is not sent with each press.
  ExpectLog({Ptz(1, 32, 0), Ptz(0, 0, 0)}, "no cruise now: nothing more");

  panel->OnButton(CLeftBottomViewDlg::kTabIds[2]);
  // The cruise was ended from the PTZ page, so this page learns of it when it is shown again and
  // offers the run button once more.
  EXPECT_SOON(page.Button(CCruiseDlg::kCallId)->isEnabled()) << "the camera no longer cruises";
  QTest::mouseClick(page.Button(CCruiseDlg::kCallId), Qt::LeftButton);
  EXPECT_SOON(page.Button(CCruiseDlg::kStopId)->isEnabled());
  QTest::mouseClick(page.Button(CCruiseDlg::kStopId), Qt::LeftButton);
  ExpectLog({Cruise(CruiseOp::Start, 0), Cruise(CruiseOp::Stop, 0)}, "run and stop");
  EXPECT_SOON(page.Button(CCruiseDlg::kCallId)->isEnabled());
  EXPECT_FALSE(page.Button(CCruiseDlg::kStopId)->isEnabled());

  // Deleting the second point in the editor.
  CCruiseDlg::s_onEditorShown = [&](CDlgCruiseSet& editor) {
    // Replaces the earlier hook. Row 1 is made both current and selected, as a user's click would
    // leave it, before the delete.
    editor.List()->setCurrentItem(editor.List()->topLevelItem(1));
    editor.List()->SetItemSelected(1, TRUE);
    editor.OnDelete();
    WaitUntil([&] { return editor.List()->GetItemCount() == 1; }, kWaitMs);
    steps << QString::number(editor.List()->GetItemCount());
    editor.accept();
  };
  page.OnSet();
  EXPECT_EQ(steps.last(), "1");
  ExpectLog({Cruise(CruiseOp::DeletePoint, 0, 1)}, "delete point 1");
}

TEST_F(PtzPanelDevsimTest, TheTabsShowOnePageAndFoldingHidesThemAll) {
  int folds = 0;
  // Stands in for the surrounding window, which would change its layout, and just counts how often
  // the panel asks for it.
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
  // Choosing a tab while folded is remembered but shows nothing. Unfolding then brings up the tab
  // chosen last, here 1.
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
  // A point 30 pixels from the right border at half height lies in the zone that steers to the
  // right.
  const QPoint right(wnd->width() - 30, wnd->height() / 2);
  // The move comes before the press because it is what sets the zone and the cursor.
  hover(right);
  EXPECT_EQ(wnd->HoverZone(), kZoneRight);
  EXPECT_EQ(wnd->cursor().shape(), Qt::SizeHorCursor);
  const double pan = Dome().Ptz(1).pan;
  QTest::mousePress(wnd, Qt::LeftButton, {}, right);
  ASSERT_TRUE(WaitUntil([&] { return Dome().Ptz(1).pan > pan + 10; }, kWaitMs));
  QTest::mouseRelease(wnd, Qt::LeftButton, {}, right);
  // The edge uses the speed of the panel, 32 here, and stops on release just like the panel's
  // button.
  ExpectLog({Ptz(4, 32, 0), Ptz(0, 0, 0)}, "right at the panel's speed, then stop");

  const QPoint middle(wnd->width() / 2, wnd->height() / 2);
  hover(middle);
  EXPECT_EQ(wnd->HoverZone(), kZoneNone);
  // This click and the one after the right is taken away are checked together: both have to leave
  // the log empty.
  QTest::mouseClick(wnd, Qt::LeftButton, {}, middle);
  TreeContext().UserRights = 0x7FFF & ~kRightPtzControl;
  hover(right);
  QTest::mouseClick(wnd, Qt::LeftButton, {}, right);
  WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(Log().empty()) << "the middle, or no PTZ right: " << Describe(Log());
}

TEST_F(PtzPanelDevsimTest, ReleasingTheMouseOnAWindowSelectsItsChannelInTheDeviceTree) {
  tree->show();
  tree->activateWindow();
  // The focus check below needs an active window, because Qt reports no focus widget for an
  // application without one.
  ASSERT_TRUE(QTest::qWaitForWindowActive(tree.get()));
  HTREEITEM node = channel->GetTreeItem();
  ASSERT_TRUE(node);
  QTreeWidgetItem* top = tree->topLevelItem(0);
  // Starts from another node, so that a change to the channel's node can be seen. The press must
  // leave it, the release must change it.
  tree->setCurrentItem(top);
  CVideoPViewDlg* wnd = grid->PreviewWnd(0);
  const QPoint middle(wnd->width() / 2, wnd->height() / 2);
  QTest::mousePress(wnd, Qt::LeftButton, {}, middle);
  EXPECT_EQ(tree->currentItem(), top) << "the press only selects the window";
  QTest::mouseRelease(wnd, Qt::LeftButton, {}, middle);
  EXPECT_EQ(tree->currentItem(), node);
  EXPECT_EQ(QApplication::focusWidget(), tree.get()) << "the tree takes the focus";

  tree->setCurrentItem(top);
  QTest::mouseClick(grid->PreviewWnd(1), Qt::LeftButton, {}, middle);
  EXPECT_EQ(tree->currentItem(), top) << "an empty window has no node to select";
}

// Posts work to the user-interface thread every few milliseconds from a thread of its own and
// keeps, on the user-interface thread, how long each post waited for its run.
class UiProbe {
public:
  // The thread takes its own share of the state, so neither it nor a post still in the queue
  // depends on this object.
  UiProbe()
      : m_thread([state = m_state] {
          while (!state->stop) {
            const auto posted = std::chrono::steady_clock::now();
            // The wait runs from the moment of posting to the moment the user-interface thread
            // gets to the work. While that thread is blocked the posts pile up, and their waits
            // show for how long.
            PostToUiThread([state, posted] {
              state->waitsMs.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - posted)
                                           .count());
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  // The thread must be told to stop before it is joined, and it must be joined before it is
  // destroyed. Posts still queued may run afterwards, and the shared state they hold stays alive
  // for them.
  ~UiProbe() {
    m_state->stop = true;
    m_thread.join();
  }
  // Read on the user-interface thread, like the waits are written.
  int Answered() const { return int(m_state->waitsMs.size()); }
  // Gives 0 when no post has run yet, so a small result means something only together with
  // Answered().
  long long LongestMs() const {
    const auto& waits = m_state->waitsMs;
    return waits.empty() ? 0 : *std::max_element(waits.begin(), waits.end());
  }

private:
  struct State {
    // The flag crosses threads and is atomic. The vector needs no lock, because it is written and
    // read on the user-interface thread alone.
    std::atomic<bool> stop{false};
    std::vector<long long> waitsMs;
  };
  // Declared before the thread because members are built in this order, and the thread copies this
  // pointer when it starts.
  std::shared_ptr<State> m_state = std::make_shared<State>();
  std::thread m_thread;
};

// Against a device that holds replies the client waits for them far longer than a test waits
// for an event: a page or a stop that waited for one never comes while the test looks.
class PtzPanelHeldDeviceTest : public PtzPanelDevsimTest {
protected:
  DevsimOptions SessionOptions() const override {
    DevsimOptions options;
    // The client must not give up on a held reply during a test: a call that ended by its timeout
    // would look like one that had not waited.
    options.requestTimeoutMs = HeldReplyMs();
    return options;
  }
  // Has to come before the base TearDown, which closes the windows and finally deletes the
  // simulator that is used here.
  void TearDown() override {
    if (sim) // the requests still held end with the link, not with their long wait
      sim->Device(0)->DropLinks(0);
    PtzPanelDevsimTest::TearDown();
  }
};

// A held reply would hold the user-interface thread for as long as it is held; every
// wait must stay far below the hold (how soon the thread answers is a benchmark's to measure).
TEST_F(PtzPanelHeldDeviceTest, ADeviceThatHoldsItsRepliesNeverHoldsTheUserInterface) {
  CVideoPViewDlg* wnd = grid->PreviewWnd(0);
  ASSERT_TRUE(WaitUntil([&] { return parent->GetConnectState(1) == CONNECT_OK; }, kWaitMs));
  // The device still receives and logs these requests; what is held is its answer.
  for (const char* op : {"ptz", "snapshot", "audio"})
    ASSERT_EQ(sim->Execute(QStringLiteral("hold 0 %1").arg(op)), "OK");
  UiProbe probe;
  QElapsedTimer step;
  // Times the action alone. The 100 ms afterwards lie outside the measurement and let the event
  // loop run the probe's posts between two steps.
  const auto timed = [&](const char* what, const std::function<void()>& action) {
    step.start();
    action();
    EXPECT_LT(step.elapsed(), kHeldMs) << what;
    WaitUntil([] { return false; }, 100);
  };
  const QPoint right(wnd->width() - 30, wnd->height() / 2);
  timed("an edge pressed", [&] {
    Move(wnd, right, Qt::NoButton);
    QTest::mousePress(wnd, Qt::LeftButton, {}, right);
  });
  timed("and released", [&] { QTest::mouseRelease(wnd, Qt::LeftButton, {}, right); });
  // Drives the camera by a direction and not by a button. The vector (0, 0) in the next step is
  // its stop.
  timed("the vector drive", [&] { PtzDriveByVector(channel, 40, 0); });
  timed("and its stop", [&] { PtzDriveByVector(channel, 0, 0); });
  // Only in this mode does a wheel notch become a request to the camera; in the digital mode it
  // would stay in the window and test nothing here.
  SendMessage(wnd->GetSafeHwnd(), PreviewCommand::ZoomModeArea);
  timed("the wheel", [&] { Wheel(wnd, 120); });
  timed("a snapshot", [&] { QTest::mouseClick(wnd->Button(1126), Qt::LeftButton); });
  timed("the sound", [&] { QTest::mouseClick(wnd->Button(1066), Qt::LeftButton); });
  ASSERT_TRUE(WaitUntil([&] { return !Log().empty(); }, kWaitMs)) << "the device got the first";
  WaitUntil([] { return false; }, 2000); // the device's worker waits on the held replies
  // A post goes out at most every 5 ms, so the 2 seconds above allow up to 400. Asking for 100
  // leaves room for a slow machine and still proves that the probe was running.
  EXPECT_GT(probe.Answered(), 100);
  EXPECT_LT(probe.LongestMs(), kHeldMs) << "posted work waited that long for the UI thread";
  // The first entry is the edge press, at the right zone's command and the panel's speed, which
  // shows that the steps above did reach the device.
  EXPECT_EQ(Log().front(), Ptz(4, 32, 0));
  EXPECT_EQ(sim->Execute("restore 0"), "OK");
}

// The pages of the tab panel against a device that holds its PTZ, cruise and colour answers:
// another tab answers a click at once, and a release's stop reaches the camera right after its
// press instead of after the press's answer.
TEST_F(PtzPanelHeldDeviceTest, TheTabPagesNeverWaitForAHeldDeviceAndTheStopFollowsThePress) {
  ASSERT_TRUE(WaitUntil([&] { return parent->GetConnectState(1) == CONNECT_OK; }, kWaitMs));
  QElapsedTimer clock;
  // The click on a tab after what went before it, since the clock's start.
  const auto clickTab = [&](int tab) {
    // The clock is started by the caller before the action that could block, so the limit covers
    // that action and the tab change together.
    QTest::mouseClick(panel->Button(CLeftBottomViewDlg::kTabIds[size_t(tab)]), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(panel->Page(tab)->isVisible()) << "tab " << tab;
    EXPECT_LT(clock.elapsed(), kHeldMs) << "tab " << tab << " waited for the device";
  };

  ASSERT_EQ(sim->Execute("hold 0 ptz"), "OK");
  Press("BTN_YT_UP");
  // One entry means the device has the press and now holds its answer. Releasing earlier could
  // replace the press and leave nothing to overtake.
  ASSERT_TRUE(WaitUntil([&] { return Log().size() == 1; }, kWaitMs));
  WaitUntil([] { return false; }, 200);
  clock.start();
  Release("BTN_YT_UP");
  clickTab(1);
  // The press's answer is held for longer than the test waits: only a stop that did not wait for
  // it arrives.
  ASSERT_TRUE(WaitUntil([&] { return Log().size() >= 2; }, kWaitMs))
      << "the stop waited for the press's answer";
  EXPECT_EQ(Log(), (std::vector<PtzLogEntry>{Ptz(1, 32, 0), Ptz(0, 0, 0)})) << Describe(Log());
  // The held answers do not keep the camera from acting: its tilt must stay the same for 300 ms,
  // so the stop was carried out.
  const double tilt = Dome().Ptz(1).tilt;
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(Dome().Ptz(1).tilt, tilt) << "the camera stands";

  // A preset call, a cruise read and a colour write, each held: no page waits for them.
  ASSERT_EQ(sim->Execute("hold 0 cruise"), "OK");
  ASSERT_EQ(sim->Execute("hold 0 color"), "OK");
  panel->PresetPage().NumberEdit()->setText("3");
  clock.start();
  QTest::mouseClick(panel->PresetPage().Button(CPresetDlg::kCallId), Qt::LeftButton);
  clickTab(2);
  clock.start();
  clickTab(3);
  clock.start();
  // Moving the slider to its end writes one colour, and the default button below writes another.
  // Both writes wait behind held answers while the tabs are clicked.
  QTest::keyClick(panel->ColourPage().Slider(0), Qt::Key_End);
  clickTab(0);
  clock.start();
  clickTab(3);
  clock.start();
  QTest::mouseClick(panel->ColourPage().DefaultButton(), Qt::LeftButton);
  clickTab(1);
  EXPECT_EQ(sim->Execute("restore 0"), "OK");
  // The slider's end would leave a higher brightness than the default of 128. Finding 128
  // therefore shows that the default, written last, was also applied last.
  EXPECT_SOON(Dome().Color(1).brightness == 128) << "the held writes still went out in order";
}

// A release whose press still waits behind other work takes the press's place: the press never
// reaches the camera, least of all after its stop, and the camera stands. Once behind a held
// colour read in the queue, once inside its own held cruise check.
TEST_F(PtzPanelDevsimTest, AReleaseReplacesItsPressWhileThePressWaitsItsTurn) {
  ASSERT_TRUE(WaitUntil([&] { return parent->GetConnectState(1) == CONNECT_OK; }, kWaitMs));
  // Queues a marker call and waits until it has run, by which time the calls queued before it are
  // through. The flag is shared because the call may still run after the wait has given up.
  const auto drained = [&] {
    auto ran = std::make_shared<std::atomic<bool>>(false);
    parent->RunDeviceCall([ran] { return ran->store(true), 1; });
    return WaitUntil([ran] { return ran->load(); }, kWaitMs);
  };
  // The first case blocks the queue with a colour request that was sent before the press; in the
  // second the press is held up by its own question about a running cruise.
  const struct {
    const char* held;
    const char* button;
  } cases[] = {{"color", "BTN_YT_UP"}, {"cruise", "BTN_YT_LEFT"}};
  for (const auto& c : cases) {
    const PtzPosition before = Dome().Ptz(1);
    ASSERT_EQ(sim->Execute("hold 0 ptz"), "OK");
    ASSERT_EQ(sim->Execute(QStringLiteral("hold 0 %1").arg(c.held)), "OK");
    if (QLatin1String(c.held) == QLatin1String("color")) {
      // The colour page's defaults go first; the device takes them and holds its answer.
      Dome().SetColor({1, 10, 20, 30, 40, 0});
      panel->ColourPage().RestoreDefaults();
      // The device has applied the defaults, so the request has left the queue's front and its
      // answer is what is being held. The colours set above differ from 128 to make this visible.
      ASSERT_TRUE(WaitUntil([&] { return Dome().Color(1).contrast == 128; }, kWaitMs));
    }
    Press(c.button);
    Release(c.button);
    WaitUntil([] { return false; }, 300);
    // Nothing may have gone out yet. An entry here would mean that the press was not waiting, and
    // the case would test nothing.
    EXPECT_TRUE(Log().empty()) << c.held << ": " << Describe(Log());
    EXPECT_EQ(sim->Execute("restore 0"), "OK");
    ASSERT_TRUE(drained()) << c.held;
    // One stop and no press. The stop is still sent although the press was dropped.
    EXPECT_EQ(Log(), std::vector<PtzLogEntry>{Ptz(0, 0, 0)}) << c.held << ": " << Describe(Log());
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(Dome().Ptz(1).pan, before.pan) << c.held;
    EXPECT_EQ(Dome().Ptz(1).tilt, before.tilt) << c.held;
    Dome().ClearPtzLog();
  }

  // Pressed again once the queue is free, the camera moves and its release stops it.
  PressUntilSent("BTN_YT_RIGHT");
  Release("BTN_YT_RIGHT");
  ExpectLog({Ptz(4, 32, 0), Ptz(0, 0, 0)}, "press and stop, in order");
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
  // Fourteen notches are more than the limit allows, so the level must stay at 11 and not run on.
  for (int i = 0; i < 14; ++i)
    wheel(120);
  EXPECT_EQ(wnd->ZoomLevel(), 11) << "the wheel goes to 11";
  wheel(60);
  EXPECT_EQ(wnd->ZoomLevel(), 11) << "half a notch is passed on";
  for (int i = 0; i < 3; ++i)
    wheel(-120);
  EXPECT_EQ(wnd->ZoomLevel(), 8);
  // From 8 the first click reaches 9 and the second changes nothing, since the button's limit lies
  // below the wheel's.
  QTest::mouseClick(wnd->Button(1520), Qt::LeftButton);
  QTest::mouseClick(wnd->Button(1520), Qt::LeftButton);
  EXPECT_EQ(wnd->ZoomLevel(), 9) << "the button stops at 9";
  // Twelve clicks from level 9 are three more than needed, which checks that the level stops at 0.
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
  // The two numberings run opposite ways: stream mode 1 is the sub stream, for which DisplayStream
  // gives 0, and the main stream gives 1.
  EXPECT_EQ(wnd->DisplayStream(), 0) << "the sub stream shows";
  // The 7 is a marker the program would not write itself. Choosing the sub stream again would turn
  // it into 1 if the choice were stored a second time.
  ExecuteSql("update ChannelMng set StreamType = 7 where ChannelID = ?", {channelId});
  SendMessage(wnd->GetSafeHwnd(), CVideoPViewDlg::kCommandStream0 + 1);
  EXPECT_EQ(stored(), "7") << "the same stream again: nothing written";
  SendMessage(wnd->GetSafeHwnd(), CVideoPViewDlg::kCommandStream0);
  EXPECT_EQ(stored(), "0");
  EXPECT_EQ(wnd->DisplayStream(), 1);
  EXPECT_TRUE(WaitUntil([&] { return wnd->IsPlaying(); }, kWaitMs));
}

TEST_F(PtzPanelDevsimTest, TheWindowMenuOffersItsItemsAndCarriesThemOut) {
  using namespace PreviewCommand;
  CVideoPViewDlg* wnd = grid->PreviewWnd(0);
  ASSERT_TRUE(WaitUntil([&] { return parent->GetConnectState(1) == CONNECT_OK; }, kWaitMs));
  std::vector<CDeviceBase*> configured;
  // Records the channel it is called with in place of opening a window, so both the number of
  // calls and their argument can be checked.
  LiveViewContext().RemoteConfig = [&](CDeviceBase* shown) { configured.push_back(shown); };

  // Another window is selected first, so that the right click has something to change.
  grid->SelectWindow(1);
  ChooseFromWindowMenu(wnd, 0);
  EXPECT_EQ(grid->SelectedWindow(), 0) << "a right click selects the window first";
  EXPECT_EQ(menuItems, (QStringList{"Stream", "Snapshot", "Timed snapshots", "Sound", "Talk",
                                    "Record", "Record all", "Close", "Close all windows",
                                    "Remote configuration", "Title bars (checked)"}));
  EXPECT_TRUE(menuPicture.save(QDir::current().absoluteFilePath("preview_menu.png")));

  ChooseFromWindowMenu(wnd, Stream1, true);
  // The main stream is still checked because the items were noted before the choice took effect.
  EXPECT_EQ(menuItems, (QStringList{"Main stream (checked)", "Sub stream"}));
  EXPECT_EQ(parent->GetPlayStreamMode(), 1) << "the sub stream chosen in the submenu";
  EXPECT_EQ(GetFieldTextByKey("ChannelMng", "StreamType", "ChannelID", channelId), "1");

  ChooseFromWindowMenu(wnd, RemoteConfig);
  EXPECT_EQ(configured, std::vector<CDeviceBase*>{channel}) << "as F5 does, for the shown channel";
  TreeContext().UserRights = 0x7FFF & ~kRightDeviceManage;
  ChooseFromWindowMenu(wnd, 0);
  EXPECT_TRUE(menuItems.contains("Remote configuration (grey)"));
  // Sends the command without the menu. The grey item is just the display; the handler has to
  // check the right as well.
  SendMessage(wnd->GetSafeHwnd(), WM_COMMAND, RemoteConfig);
  EXPECT_EQ(configured.size(), 1u) << "without the device right nothing opens";
  TreeContext().UserRights = 0x7FFF;

  // The item switches the strips for the whole grid, so both the grid's flag and this window's
  // strip are checked, and choosing it again brings the strip back.
  ChooseFromWindowMenu(wnd, TitleStrips);
  EXPECT_EQ(grid->WindowToolbarsShown(), 0);
  EXPECT_EQ(wnd->TitleStripShown(), 0);
  ChooseFromWindowMenu(wnd, TitleStrips);
  EXPECT_EQ(wnd->TitleStripShown(), 1);

  ChooseFromWindowMenu(wnd, Close);
  EXPECT_EQ(wnd->ShownChannel(), nullptr);
  ChooseFromWindowMenu(wnd, 0);
  EXPECT_EQ(menuItems, QStringList{"Title bars (checked)"}) << "an empty window";
  EXPECT_TRUE(menuPicture.save(QDir::current().absoluteFilePath("preview_menu_empty.png")));
  EXPECT_TRUE(Log().empty()) << "the menu moves no camera: " << Describe(Log());
}

// In this mode the window's input goes to the camera by two routes: the wheel as PTZ commands,
// seen in the log, and a drawn band as an HTTP request, seen in the device's statistics.
TEST_F(PtzPanelDevsimTest, InTheCameraZoomModeTheWheelAndABandZoomTheCamera) {
  CVideoPViewDlg* wnd = grid->PreviewWnd(0);
  ASSERT_TRUE(WaitUntil([&] { return parent->GetConnectState(1) == CONNECT_OK; }, kWaitMs));
  SendMessage(wnd->GetSafeHwnd(), PreviewCommand::ZoomModeArea);
  ASSERT_EQ(wnd->ZoomMode(), 0);
  Wheel(wnd, 120);
  Wheel(wnd, 240);
  // The second entry comes from the timer that ends the zoom, not from the second turn of the
  // wheel.
  ASSERT_TRUE(WaitUntil([&] { return Log().size() >= 2; }, kWaitMs));
  ExpectLog({Ptz(9, 1, 0), Ptz(0, 0, 0)},
            "one notch in, then the stop timer; two notches at once do nothing");
  Wheel(wnd, -120);
  Wheel(wnd, -120);
  ASSERT_TRUE(WaitUntil([&] { return Log().size() >= 3; }, kWaitMs));
  // Long enough for a second stop to arrive if each notch had a timer of its own. The expected log
  // has one stop for both notches.
  WaitUntil([] { return false; }, 1500);
  ExpectLog({Ptz(10, 1, 0), Ptz(10, 1, 0), Ptz(0, 0, 0)}, "out, out, one stop after the last");
  EXPECT_EQ(wnd->ZoomLevel(), 0) << "no digital zoom in this mode";

  // A band drawn downwards from a quarter to the middle of the picture.
  const std::uint64_t before = Dome().Stats().httpRequests;
  QWidget* surface = wnd->Surface();
  // The band is given in window coordinates but counted in those of the picture surface, which
  // lies below the title strip, so the points are mapped both ways.
  const QPoint start = surface->mapTo(wnd, QPoint(surface->width() / 4, surface->height() / 4));
  const QPoint end = surface->mapTo(wnd, QPoint(surface->width() / 2, surface->height() / 2));
  QTest::mousePress(wnd, Qt::LeftButton, {}, start);
  Move(wnd, end, Qt::LeftButton);
  EXPECT_EQ(wnd->RubberBand(), QRect(surface->mapFrom(wnd, start), surface->mapFrom(wnd, end)));
  EXPECT_TRUE(wnd->grab().save(QDir::current().absoluteFilePath("area_zoom_band.png")));
  QTest::mouseRelease(wnd, Qt::LeftButton, {}, end);
  EXPECT_TRUE(wnd->RubberBand().isEmpty());
  const auto values =
      AreaZoomValues(surface->mapFrom(wnd, start), surface->mapFrom(wnd, end), surface->size());
  ASSERT_TRUE(values);
  // The fifth value is 1 for a band drawn downwards and 0 for one drawn upwards, as the last band
  // shows.
  EXPECT_EQ((*values)[4], 1);
  ASSERT_TRUE(WaitUntil([&] { return Dome().Stats().httpRequests > before; }, kWaitMs));
  EXPECT_EQ(Dome().Stats().lastHttp, QString::fromLatin1(AreaZoomPath(*values)))
      << "the camera received the area";

  // A band of 7 pixels or less sends nothing.
  QTest::mousePress(wnd, Qt::LeftButton, {}, start);
  // The band is 40 pixels wide but just 6 high, so one short side is enough to discard it.
  Move(wnd, start + QPoint(40, 6), Qt::LeftButton);
  QTest::mouseRelease(wnd, Qt::LeftButton, {}, start + QPoint(40, 6));
  // Waits until no request is under way, so that a late one would be counted in the check that
  // follows.
  ASSERT_TRUE(WaitUntil([] { return CVideoPViewDlg::AreaZoomsPending() == 0; }, kWaitMs));
  EXPECT_EQ(Dome().Stats().httpRequests, before + 1);

  // A band that ends up on the title strip stops at the picture's top edge.
  const QPoint onStrip(start.x(), CVideoPViewDlg::kTitleHeight / 2);
  QTest::mousePress(wnd, Qt::LeftButton, {}, end);
  Move(wnd, onStrip, Qt::LeftButton);
  QTest::mouseRelease(wnd, Qt::LeftButton, {}, onStrip);
  ASSERT_TRUE(WaitUntil([&] { return Dome().Stats().httpRequests > before + 1; }, kWaitMs));
  const QPoint a = surface->mapFrom(wnd, start), b = surface->mapFrom(wnd, end);
  // Positions are scaled to 0 to 255 with whole numbers. On a surface 320 pixels wide the quarter
  // point at 80 becomes 63 and the middle at 160 becomes 127.
  const AREA_ZOOM upToTheEdge{a.x() * 255 / surface->width(), 0, b.x() * 255 / surface->width(),
                              b.y() * 255 / surface->height(), 0};
  EXPECT_EQ(Dome().Stats().lastHttp, QString::fromLatin1(AreaZoomPath(upToTheEdge)))
      << "top 0, drawn upwards";
  ASSERT_TRUE(WaitUntil([] { return CVideoPViewDlg::AreaZoomsPending() == 0; }, kWaitMs));

  // Back in the digital mode the wheel zooms the picture again; a close returns to it too.
  SendMessage(wnd->GetSafeHwnd(), PreviewCommand::ZoomModeDigital);
  Wheel(wnd, 120);
  EXPECT_EQ(wnd->ZoomLevel(), 1);
  SendMessage(wnd->GetSafeHwnd(), PreviewCommand::ZoomModeArea);
  wnd->CloseShownChannel();
  // Closing puts the window back to mode 1, the digital zoom, so the next channel does not inherit
  // the camera zoom.
  EXPECT_EQ(wnd->ZoomMode(), 1);
  EXPECT_TRUE(Log().empty()) << Describe(Log());
}

// A wheel notch starts a zoom that a timer would stop later. Closing the window before then must
// send that stop at once and cancel the timer, or the stop would go to whatever the window shows
// next.
TEST_F(PtzPanelDevsimTest, AClosedWindowStopsItsCameraZoomAndSendsNoStopToWhatItShowsNext) {
  CVideoPViewDlg* wnd = grid->PreviewWnd(0);
  ASSERT_TRUE(WaitUntil([&] { return parent->GetConnectState(1) == CONNECT_OK; }, kWaitMs));
  SendMessage(wnd->GetSafeHwnd(), PreviewCommand::ZoomModeArea);
  Wheel(wnd, 120);
  ASSERT_TRUE(WaitUntil([&] { return Log().size() >= 1; }, kWaitMs));
  ASSERT_EQ(wnd->CloseShownChannel(), 1);
  ExpectLog({Ptz(9, 1, 0), Ptz(0, 0, 0)}, "the close stops the zoom it started");

  grid->SelectWindow(0); // the close selected the window after it
  // The same camera is opened again, so that a late stop would appear in the same log.
  SendMessage(grid->GetSafeHwnd(), WM_OPEN_DEVICE_VIDEO, reinterpret_cast<WPARAM>(parent), 0);
  ASSERT_TRUE(WaitUntil([&] { return wnd->IsPlaying(); }, kWaitMs));
  Dome().ClearPtzLog();
  WaitUntil([] { return false; }, 1500); // past the stop timer's 900 ms
  EXPECT_TRUE(Log().empty()) << "no stop for the channel shown next: " << Describe(Log());
}

TEST_F(PtzPanelDevsimTest, AZoomedPictureIsDraggedAndAWindowDraggedOntoAnotherSwaps) {
  CVideoPViewDlg* wnd = grid->PreviewWnd(0);
  ASSERT_TRUE(WaitUntil([&] { return parent->GetConnectState(1) == CONNECT_OK; }, kWaitMs));
  ASSERT_TRUE(WaitUntil([&] { return !Picture().isNull(); }, kWaitMs));
  // Six notches cut the view down to a part of the picture, whose left edge then lies above 0.
  // Without that there would be nothing to drag.
  for (int i = 0; i < 6; ++i)
    Wheel(wnd, 120);
  const ZOOM_RECT zoomed = wnd->ZoomRect();
  ASSERT_GT(zoomed.x1, 0);
  const QPoint middle(wnd->width() / 2, wnd->height() / 2);
  QTest::mousePress(wnd, Qt::LeftButton, {}, middle);
  Move(wnd, middle + QPoint(-10, 0), Qt::LeftButton);
  EXPECT_GT(wnd->ZoomRect().x1, zoomed.x1) << "dragging left shows the part further right";
  EXPECT_DOUBLE_EQ(wnd->ZoomRect().x2 - wnd->ZoomRect().x1, zoomed.x2 - zoomed.x1);
  EXPECT_EQ(wnd->cursor().shape(), Qt::ClosedHandCursor);
  // Four window widths to the right are far more than the picture can follow, so the view must
  // stop at its left edge and keep its width.
  Move(wnd, middle + QPoint(wnd->width() * 4, 0), Qt::LeftButton);
  EXPECT_EQ(wnd->ZoomRect().x1, 0) << "stops at the left edge";
  EXPECT_DOUBLE_EQ(wnd->ZoomRect().x2, zoomed.x2 - zoomed.x1) << "with the width kept";
  QTest::mouseRelease(wnd, Qt::LeftButton, {}, middle);

  // Released over the window beside it: the two windows change places.
  CVideoPViewDlg* other = grid->PreviewWnd(1);
  const QPoint overOther = other->mapToGlobal(QPoint(other->width() / 2, other->height() / 2));
  QTest::mousePress(wnd, Qt::LeftButton, {}, middle);
  // The release is built by hand because it goes to the pressed window while its global position
  // lies over the other one, as when the mouse is held through a drag.
  QMouseEvent release(QEvent::MouseButtonRelease, wnd->mapFromGlobal(overOther), overOther,
                      Qt::LeftButton, Qt::NoButton, {});
  QApplication::sendEvent(wnd, &release);
  EXPECT_EQ(grid->PreviewWnd(1)->ShownChannel(), channel);
  EXPECT_EQ(grid->PreviewWnd(0)->ShownChannel(), nullptr);
  // The selection moves along with the dragged channel.
  EXPECT_EQ(grid->SelectedWindow(), 1);
  EXPECT_TRUE(Log().empty()) << "no camera moved: " << Describe(Log());
}

TEST_F(PtzPanelDevsimTest, PresetAndCruiseListsHaveTheirMenusAndAPresetIsRenamed) {
  panel->OnButton(CLeftBottomViewDlg::kTabIds[1]);
  CPresetDlg& presets = panel->PresetPage();
  const auto rowPoint = [](CSortListCtrl* list, int row) {
    // The row has to be scrolled into view first, because a click at the place of a hidden row
    // would miss the viewport.
    list->scrollToItem(list->topLevelItem(row));
    return list->visualItemRect(list->topLevelItem(row)).center();
  };
  const auto rightClick = [this](CSortListCtrl* list, QPoint at, UINT command) {
    menuItems.clear();
    OnNextMenu(command);
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
  };

  // Store the camera's present position as preset 5 from the row's menu.
  rightClick(presets.List(), rowPoint(presets.List(), 4), CPresetDlg::kCommandSetHere);
  EXPECT_EQ(menuItems, QStringList{"Set preset"});
  EXPECT_TRUE(menuPicture.save(QDir::current().absoluteFilePath("preset_menu.png")));
  EXPECT_EQ(presets.CurrentRow(), 4);
  // Row 4 is preset 5. The number comes from the clicked row, and the number field was not filled
  // in.
  ExpectLog({Ptz(17, 32, 5)}, "the row's preset, at the panel's speed");
  EXPECT_EQ(Dome().Presets(1).count(5), 1u);

  // Renaming preset 2 keeps the name in the channel's row; preset 20 only in the list.
  presets.List()->setCurrentItem(presets.List()->topLevelItem(1));
  QTest::mouseClick(presets.List()->viewport(), Qt::LeftButton, {}, rowPoint(presets.List(), 1));
  ASSERT_EQ(presets.CurrentRow(), 1);
  QString shownName;
  CPresetDlg::s_onNameEditorShown = [&](CDlgPresetAdd& editor) {
    shownName = editor.NameEdit()->text();
    editor.NameEdit()->setText("Car park's gate");
    EXPECT_TRUE(editor.grab().save(QDir::current().absoluteFilePath("preset_name_editor.png")));
    QTest::mouseClick(editor.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
  };
  SendMessage(presets.GetSafeHwnd(), CPresetDlg::kCommandRename);
  EXPECT_EQ(presets.List()->GetItemText(1, 1), "Car park's gate");
  EXPECT_EQ(GetFieldTextByKey("ChannelMng", "Preset2", "ChannelID", channelId), "Car park's gate")
      << "the apostrophe is stored as typed";
  // Makes the page read the database again, so the name that appears now is the stored one and not
  // the text left in the list.
  SendMessage(panel->GetSafeHwnd(), WM_SELECTED_WND_CHANGED);
  EXPECT_EQ(presets.List()->GetItemText(1, 1), "Car park's gate") << "read back";
  QTest::mouseClick(presets.List()->viewport(), Qt::LeftButton, {}, rowPoint(presets.List(), 19));
  CPresetDlg::s_onNameEditorShown = [&](CDlgPresetAdd& editor) {
    shownName = editor.NameEdit()->text();
    editor.NameEdit()->setText("Roof");
    QTest::mouseClick(editor.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
  };
  SendMessage(presets.GetSafeHwnd(), CPresetDlg::kCommandRename);
  EXPECT_EQ(shownName, "");
  EXPECT_EQ(presets.List()->GetItemText(19, 1), "Roof");
  SendMessage(panel->GetSafeHwnd(), WM_SELECTED_WND_CHANGED);
  // The new read replaces the list's texts. The name given to preset 20 had no column to go into
  // and is lost, while that of preset 2 returns.
  EXPECT_EQ(presets.List()->GetItemText(19, 1), "") << "no column beyond Preset8";
  EXPECT_EQ(presets.List()->GetItemText(1, 1), "Car park's gate");

  // Without a channel the item is grey and stores nothing.
  grid->PreviewWnd(0)->CloseShownChannel();
  rightClick(presets.List(), rowPoint(presets.List(), 4), 0);
  EXPECT_EQ(menuItems, QStringList{"Set preset (grey)"});
  // The command is sent past the grey item, to check that the handler itself does nothing without
  // a channel.
  SendMessage(presets.GetSafeHwnd(), CPresetDlg::kCommandSetHere);
  WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(Log().empty()) << Describe(Log());

  // The cruise list's menu opens the path editor of the clicked path.
  panel->OnButton(CLeftBottomViewDlg::kTabIds[2]);
  CCruiseDlg& cruise = panel->CruisePage();
  int editedPath = -1;
  CCruiseDlg::s_onEditorShown = [&](CDlgCruiseSet& editor) {
    editedPath = editor.m_path;
    editor.accept();
  };
  QTest::mouseClick(cruise.List()->viewport(), Qt::LeftButton, {}, rowPoint(cruise.List(), 2));
  rightClick(cruise.List(), rowPoint(cruise.List(), 2), CCruiseDlg::kCommandSet);
  EXPECT_EQ(menuItems, QStringList{"Cruise path"});
  EXPECT_TRUE(menuPicture.save(QDir::current().absoluteFilePath("cruise_menu.png")));
  EXPECT_EQ(editedPath, 2);
  EXPECT_EQ(cruise.CurrentRow(), 2);
}

// The page reads four colours when shown, writes all four when a slider is released and then reads
// them back. The reads run beside the user interface, so the test has to follow their counters.
TEST_F(PtzPanelDevsimTest, TheColourPageReadsAndWritesTheChannelsColours) {
  BoxAnswers boxes;
  CVideoSetDlg& page = panel->ColourPage();
  ASSERT_TRUE(WaitUntil([&] { return parent->GetConnectState(1) == CONNECT_OK; }, kWaitMs));
  Dome().SetColor({1, 10, 20, 30, 40, 0});
  const auto positions = [&] {
    std::vector<int> out;
    for (int i = 0; i < 4; ++i)
      out.push_back(page.Slider(i)->GetPos());
    return out;
  };
  const auto settled = [&] { return WaitUntil([&] { return page.ReadsPending() == 0; }, kWaitMs); };
  EXPECT_EQ(positions(), (std::vector<int>{127, 127, 127, 127})) << "before the first read";
  panel->OnButton(CLeftBottomViewDlg::kTabIds[3]);
  ASSERT_TRUE(page.isVisible());
  ASSERT_TRUE(settled());
  EXPECT_EQ(page.ValuesRead(), 1);
  EXPECT_EQ(positions(), (std::vector<int>{10, 20, 30, 40})) << "showing the page reads them";
  EXPECT_EQ(page.Slider(0)->toolTip(), "10");
  Save(panel.get(), "colour_page.png");

  // A released slider writes all four; the page reads them back. Each write's own read-back is
  // waited for: a late one would otherwise land on the steps after it.
  const auto readBack = [&](int before) {
    return WaitUntil([&] { return page.ReadsStarted() > before && page.ReadsPending() == 0; },
                     kWaitMs);
  };
  // The counter is taken before the change, so that readBack waits for a read started after it and
  // not for an earlier one.
  int reads = page.ReadsStarted();
  QTest::keyClick(page.Slider(1), Qt::Key_End);
  ASSERT_TRUE(WaitUntil([&] { return Dome().Color(1).contrast == 255; }, kWaitMs));
  // All four colours were written, so the ones not touched must go out with the values read
  // before.
  EXPECT_EQ(Dome().Color(1).brightness, 10);
  EXPECT_EQ(Dome().Color(1).hue, 40);
  ASSERT_TRUE(readBack(reads));
  EXPECT_EQ(positions(), (std::vector<int>{10, 255, 30, 40}));

  reads = page.ReadsStarted();
  QTest::mouseClick(page.DefaultButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return Dome().Color(1).contrast == 128; }, kWaitMs));
  ASSERT_TRUE(readBack(reads));
  EXPECT_EQ(positions(), (std::vector<int>{128, 128, 128, 128})) << "the defaults read back";

  // Without the colour right a release is refused and changes nothing.
  TreeContext().UserRights = 0x7FFF & ~kRightColour;
  QTest::keyClick(page.Slider(0), Qt::Key_Home);
  int refused = 0;
  // Take() empties the list of boxes, so the counts of the repeated calls are added up until the
  // refusal has appeared.
  ASSERT_TRUE(WaitUntil([&] { return (refused += int(boxes.Take().size())) == 1; }, kWaitMs));
  EXPECT_EQ(Dome().Color(1).brightness, 128);
  TreeContext().UserRights = 0x7FFF;

  // A window without a connected channel leaves the sliders as they are.
  grid->PreviewWnd(0)->CloseShownChannel();
  // The message returns 0 and ValuesRead() falls to 0, which tells an unread page from one showing
  // the camera's values.
  EXPECT_EQ(SendMessage(page.GetSafeHwnd(), WM_SELECTED_WND_CHANGED), 0);
  EXPECT_EQ(page.ValuesRead(), 0);
  // The Home key had put slider 0 at 0 while the camera stayed at 128. As nothing could be read,
  // the slider keeps its own position.
  EXPECT_EQ(positions()[0], 0) << "the refused release left its slider where it was put";
  EXPECT_TRUE(Log().empty()) << Describe(Log());
}

TEST_F(PtzPanelDevsimTest, TheExtendedPageSendsItsCommandsAndItsUpButtonRestoresThePtzPage) {
  TPtzControlDlg& ptz = panel->PtzPage();
  // Held by the test and destroyed at its end, before TearDown deletes the panel whose page is
  // passed in.
  auto ex = std::make_unique<TPtzControlExDlg>(&ptz);
  ex->setGeometry(0, 0, 271, 193);
  ex->show();
  using B = TPtzControlExDlg;
  const auto click = [&](int button) { QTest::mouseClick(ex->ButtonAt(button), Qt::LeftButton); };
  ex->PresetCombo()->setCurrentIndex(4);
  click(B::kPresetSet);
  click(B::kPresetCall);
  click(B::kPresetDelete);
  // The combo starts at preset 1, so index 4 is preset 5. Patterns, scans and cruises further down
  // are sent as the plain index.
  ExpectLog({Ptz(17, 0, 5), Ptz(15, 0, 5), Ptz(16, 0, 5)}, "presets: the selection + 1");
  ex->PatternCombo()->setCurrentIndex(2);
  for (int b : {B::kPatternStart, B::kPatternSave, B::kPatternRun})
    click(b);
  ExpectLog({Ptz(20, 0, 2), Ptz(21, 0, 2), Ptz(22, 0, 2)}, "patterns: the selection");
  ex->ScanCombo()->setCurrentIndex(1);
  ex->ScanDwellCombo()->setCurrentIndex(3);
  ex->SpeedCombo()->setCurrentIndex(2);
  QTest::mouseClick(ex->RightRadio(), Qt::LeftButton, {}, {5, 5});
  ASSERT_TRUE(ex->RightRadio()->isChecked());
  for (int b : {B::kScanStart, B::kScanEnd, B::kScanRun})
    click(b);
  // The first parameter packs three settings: dwell index 3, plus speed index 2 times 8, plus 64
  // for the direction to the right, together 83.
  ExpectLog({Ptz(23, 0, 1), Ptz(24, 0, 1), Ptz(25, 3 + 8 * 2 + 64, 1)},
            "area scan: dwell, speed and direction packed");
  ex->CruiseCombo()->setCurrentIndex(3);
  ex->CruiseDwellCombo()->setCurrentIndex(10);
  click(B::kCruiseRun);
  ExpectLog({Ptz(26, 10, 3)}, "cruise: dwell, then the cruise");

  // The page is squeezed to a height of 40 first, so that the effect of the up button can be seen.
  ptz.setGeometry(0, 0, ptz.width(), 40);
  click(B::kUp);
  ASSERT_TRUE(WaitUntil([&] { return ptz.height() > 40; }, kWaitMs)) << "back to its full height";

  // Every language's texts fit the page.
  for (const char* language :
       {"LanTable-cn.xml", "LanTable-en.xml", "LanTable-ptg.xml", "LanTable-ru.xml"}) {
    // A fresh table before each load keeps texts of the previous language from filling gaps, and
    // the page is created after it so that it takes the new texts.
    CLanTable::Global() = CLanTable();
    ASSERT_TRUE(CLanTable::Global().Load(language));
    TPtzControlExDlg page;
    page.resize(271, 193);
    page.show();
    // The faults are joined into one text and compared with an empty one, so a failure names them
    // along with the language.
    EXPECT_EQ(look::Faults(&page, page.rect()).join("; ").toStdString(), "") << language;
    EXPECT_TRUE(page.grab().save(
        QDir::current().absoluteFilePath(QString("ptz_extended_%1.png").arg(language))));
  }
  // The table is global and outlives this test, so English is loaded again for the tests that
  // compare texts.
  CLanTable::Global() = CLanTable();
  CLanTable::Global().Load("LanTable-en.xml");
}
