/*
 * Drives the running main window with simulated clicks and checks where its panes lie, which page
 * shows, which rights are asked for and what the user is told. ViewApp builds a real main frame,
 * and the fixture starts it on a seeded home folder with a fixed clock. Start must run before view
 * or bar() is used. A modal dialog or menu blocks the click that opens it, so the two timer
 * helpers are armed first and answer from inside its event loop. Rights sit in global objects that
 * the tests change between clicks.
 */
#include "shell/ChildView.h"
#include "device/DeviceCache.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "emap/DlgMapMng.h"
#include "events/RecordServices.h"
#include "foundation/LanTable.h"
#include "shell/AboutDlg.h"
#include "shell/DemoDevices.h"
#include "shell/MainFrame.h"
#include "shell/MenuToolDlg.h"
#include "shell/ShellFixture.h"
#include "support/FakeClock.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"
#include "support/VisibleNotices.h"
#include "support/WaitUntil.h"
#include "users/ConfigurationMenu.h"
#include "users/DlgPath.h"
#include "users/RestartFlag.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinLayout.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The program with its real main frame. The rights are copied when the frame is created, so a test
// sets them before InitInstance; later changes go to m_UserRights directly.
class ViewApp : public TestApp {
public:
  std::unique_ptr<CMainFrame> frame;
  UserRights rights = 0x7FFF;
  int abouts = 0;

  // Counts the call and opens no box, which would block the click.
  void OnAppAbout() override { ++abouts; }

protected:
  BOOL CreateMainFrame() override {
    m_UserRights = rights;
    frame = std::make_unique<CMainFrame>();
    // Anything but 0 means the window could not be built; InitInstance then has no main window to
    // go on with.
    if (frame->OnCreate() != 0)
      return FALSE;
    m_pMainWnd = frame.get();
    return TRUE;
  }
};

// The order of the members matters: they are destroyed from the last to the first, so the frame
// goes while the clock and the home folder still exist. view only points into the frame and is
// null until Start has run.
struct ChildViewTest : ::testing::Test {
  SeededHome home;
  FakeClock clock{QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4))};
  ViewApp app;
  TChildView* view = nullptr;

  // Brings the program up and waits until the window is on screen, since the tests read visibility
  // and geometry. A failed assertion here leaves only Start, not the calling test.
  void Start(QSize size, UserRights rights = 0x7FFF) {
    app.rights = rights;
    ASSERT_TRUE(app.InitInstance()) << app.messages.join('\n').toStdString();
    app.frame->resize(size);
    app.frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.frame.get()));
    view = app.frame->ChildView();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->size(), size);
  }
  void SetUp() override { Skin::SetFolder(VZ_SKIN_DIR); }
  // The skin folder and the restart flag are global and would carry over into the next test.
  void TearDown() override {
    Skin::SetFolder(QString());
    g_nRestartFlag = 0;
  }
  TDlgBottomTool& bar() { return view->BottomTool(); }
  void Click(UINT id) { QTest::mouseClick(&bar().Button(id), Qt::LeftButton); }
};

// Runs the action and closes the modal dialog it opens; the dialog's name (or that of the panel
// it holds), or empty when none opened.
QString ModalOf(const std::function<void()>& action) {
  QString name;
  QTimer poll;
  // Fires inside the dialog's own event loop while action() is still blocked. If several dialogs
  // open one after the other, the name of the last one remains.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      // A page shown in the dialog frame names the dialog.
      name = dialog->objectName();
      for (const char* page : {"TDeviceMngDlg", "TLogDlg"})
        if (dialog->findChild<QWidget*>(page, Qt::FindDirectChildrenOnly))
          name = page;
      // Ends the dialog's loop, so that action() can return.
      dialog->reject();
    }
  });
  poll.start(5);
  action();
  return name;
}

// The first size starts the program and the second resizes the running one, so both the first
// layout and a later one are checked.
TEST_F(ChildViewTest, PanesFollowTheScreenSizeWithTheTreeShownAndHidden) {
  for (QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
    SCOPED_TRACE(size.width());
    if (!view)
      Start(size);
    else
      app.frame->resize(size);
    QCoreApplication::processEvents();
    const int w = size.width();
    const int h = size.height();
    // The bars are stacked from the top: 30 pixels of title, 43 of tabs, 60 of preview bar. The
    // management pages therefore begin at 133, while the playback page begins at 73 and takes the
    // place of the preview bar too.
    EXPECT_EQ(view->TitleBar().geometry(), QRect(0, 0, w, 30));
    EXPECT_EQ(view->BottomTool().geometry(), QRect(0, 30, w, 43));
    EXPECT_EQ(view->PreviewTool().geometry(), QRect(0, 73, w, 60));
    EXPECT_EQ(view->DeviceMng().geometry(), QRect(0, 133, w, h - 133));
    EXPECT_EQ(view->Playback()->geometry(), QRect(0, 73, w, h - 73));
    for (int tree : {1, 0}) {
      SCOPED_TRACE(tree);
      if (view->TreeShown() != tree)
        QTest::mouseClick(view->TreeButton(), Qt::LeftButton);
      // The left edge of the live area: 274 pixels of tree and 15 of its button, or the button
      // alone. At 1280 by 800 with the tree shown, the grid is 1280 - 2 - 289 = 989 wide and 800 -
      // 40 - 74 = 686 high.
      const int x = tree ? 289 : 15;
      EXPECT_EQ(view->RightView().isVisible(), tree == 1);
      EXPECT_EQ(view->TreeButton()->geometry(), QRect(tree ? 274 : 0, 74, 15, h - 74));
      EXPECT_EQ(view->VideoGrid().geometry(), QRect(x, 74, w - 2 - x, h - 40 - 74));
      EXPECT_EQ(view->VideoGrid().m_normalRect, view->VideoGrid().geometry());
      EXPECT_EQ(view->Shortcuts().geometry(), QRect(x, h - 40, w - 2 - x, 40));
      // The list lies over the lower part of the grid and over the shortcut bar; it does not push
      // them aside.
      EXPECT_EQ(view->AlarmList().geometry(), QRect(x, h - 190, w - 2 - x, 190));
      EXPECT_FALSE(view->AlarmList().isVisible()); // every resize hides it
    }
    // The inner loop ended with the tree hidden, so this click brings it back for the checks below
    // and for the next size.
    QTest::mouseClick(view->TreeButton(), Qt::LeftButton);
    TRightViewDlg& right = view->RightView();
    EXPECT_EQ(right.geometry(), QRect(0, 74, 274, h - 74));
    // The lower panel is folded to a strip under the device panel.
    EXPECT_EQ(right.DevicePanel().geometry(), QRect(0, 0, 274, h - 74 - 38));
    EXPECT_TRUE(right.DevicePanel().isVisible());
    EXPECT_TRUE(right.DevicePanel().DeviceTree().isVisible());
    // With a window height of 800 the right view is 726 high: the device panel ends at 688, and
    // after a gap of 3 the strip takes the last 35.
    EXPECT_EQ(right.BottomPanel().geometry(), QRect(2, h - 74 - 35, 271, 35));
    EXPECT_EQ(right.m_bBottomUnfolded, 0);
    EXPECT_TRUE(view->grab().toImage().save(QStringLiteral("main_%1.png").arg(w)));
  }
}

TEST_F(ChildViewTest, TheRightViewFoldsAndHidesItsLowerPanel) {
  Start(QSize(1280, 800));
  TRightViewDlg& right = view->RightView();
  const int h = right.height();
  // The argument 0 opens the panel, as m_bBottomUnfolded shows below. With a height of 726 the
  // device panel ends at 496 and the lower one runs from 498 to the bottom.
  right.FoldBottomPanel(0);
  EXPECT_EQ(right.DevicePanel().geometry(), QRect(0, 0, 274, h - 230));
  EXPECT_EQ(right.BottomPanel().geometry(), QRect(2, h - 228, 271, 228));
  EXPECT_EQ(right.m_bBottomUnfolded, 1);
  right.ShowBottomPanel(0);
  EXPECT_EQ(right.DevicePanel().geometry(), QRect(0, 0, 274, h - 3));
  EXPECT_FALSE(right.BottomPanel().isVisible());
  // Showing the panel again uses a placement of its own, one pixel further left, wider and lower
  // down than the one after unfolding.
  right.ShowBottomPanel(1);
  EXPECT_EQ(right.BottomPanel().geometry(), QRect(1, h - 227, 272, 227));
  EXPECT_TRUE(right.BottomPanel().isVisible());
}

// The checks fix the page numbers: live is 0, playback 1, system configuration 3 and devices 4.
// The stop counter of the playback control shows which page changes touch it.
TEST_F(ChildViewTest, TabsSwitchPagesAndTheLiveTabComesBack) {
  Start(QSize(1280, 800));
  EXPECT_EQ(bar().CurrentPage(), 0);
  EXPECT_TRUE(bar().Button(TDlgBottomTool::IDC_LIVE).GetChecked());
  EXPECT_FALSE(bar().Button(TDlgBottomTool::IDC_EXPORT).isVisible());

  Click(TDlgBottomTool::IDC_DEVICE);
  EXPECT_EQ(bar().CurrentPage(), 4);
  EXPECT_TRUE(view->DeviceMng().isVisible());
  EXPECT_TRUE(view->PreviewTool().isVisible());
  EXPECT_FALSE(view->VideoGrid().isVisible());
  EXPECT_FALSE(view->RightView().isVisible());
  EXPECT_EQ(view->PreviewTool().Page(), 4);
  app.frame->resize(1300, 820); // a resize never brings the live panels back over another page
  QCoreApplication::processEvents();
  EXPECT_FALSE(view->RightView().isVisible());

  Click(TDlgBottomTool::IDC_SYSCONFIG);
  EXPECT_EQ(bar().CurrentPage(), 3);
  // This tab returns to the configuration page that was open last, not to a fixed one.
  EXPECT_EQ(view->DeviceMng().m_nCurPage, view->DeviceMng().m_nLastHighPage);

  CPlayBackOcx& playback = *view->Playback();
  EXPECT_EQ(playback.Connection(), app.m_pConnection);
  EXPECT_EQ(playback.Stops(), 0);
  Click(TDlgBottomTool::IDC_PLAYBACK);
  EXPECT_EQ(bar().CurrentPage(), 1);
  EXPECT_TRUE(playback.isVisible());
  EXPECT_FALSE(view->DeviceMng().isVisible());
  EXPECT_EQ(playback.Prepares(), 1);
  // Entering the page prepares the control once and stops it once, so the count for leaving starts
  // at 1.
  EXPECT_EQ(playback.Stops(), 1);

  // Leaving the page stops the playback once.
  Click(TDlgBottomTool::IDC_LIVE);
  EXPECT_EQ(playback.Stops(), 2);
  EXPECT_EQ(playback.LastStopped(), -1);
  Click(TDlgBottomTool::IDC_DEVICE);
  // Going from the live page to the devices must not stop the playback again.
  EXPECT_EQ(playback.Stops(), 2);
  Click(TDlgBottomTool::IDC_LIVE);
  EXPECT_EQ(bar().CurrentPage(), 0);
  EXPECT_TRUE(view->VideoGrid().isVisible());
  EXPECT_TRUE(view->RightView().isVisible());
  EXPECT_FALSE(view->Playback()->isVisible());
  EXPECT_EQ(view->Shortcuts().SelectedWindowSound(), 1);
  EXPECT_TRUE(bar().Button(TDlgBottomTool::IDC_LIVE).GetChecked());
  EXPECT_FALSE(bar().Button(TDlgBottomTool::IDC_PLAYBACK).GetChecked());
  EXPECT_TRUE(app.messages.isEmpty());
}

// The control's login request is answered with the login of the device of that host; a host
// of no device leaves the control as it was.
TEST_F(ChildViewTest, ThePlaybackControlsLoginRequestGetsTheDevicesLogin) {
  Start(QSize(1280, 800));
  CPlayBackOcx& playback = *view->Playback();
  EXPECT_EQ(playback.UserID(), app.UserID);
  _tagDEV_DATA record;
  record.HostName = "10.1.2.3";
  record.RTSPPort = 0;
  CIDevice* device = GetDeviceCache()->CreateDevice(DEVTYPE_VORN, &record);
  ASSERT_TRUE(device);
  GetDeviceCache()->AddDevice(device);
  device->SetLoginHandle(42);
  // The unknown host is asked about first, while the control has no login yet, so a handle given
  // by mistake would show.
  playback.RaiseLoginRequest("10.9.9.9");
  EXPECT_EQ(playback.LoginHandle(), -1);
  playback.RaiseLoginRequest("10.1.2.3");
  EXPECT_EQ(playback.LoginHandle(), 42);
}

// Each right is tested from both sides: every right except the one, then the one alone. This
// proves that 0x100 by itself decides about playback and 0x10 about the map.
TEST_F(ChildViewTest, PlaybackAndMapNeedTheirRights) {
  struct Case {
    UserRights rights;
    UINT tab;
    bool allowed;
  } cases[] = {{0x7FFF & ~0x100, TDlgBottomTool::IDC_PLAYBACK, false},
               {0x100, TDlgBottomTool::IDC_PLAYBACK, true},
               {0x7FFF & ~0x10, TDlgBottomTool::IDC_EMAP, false},
               {0x10, TDlgBottomTool::IDC_EMAP, true}};
  Start(QSize(1280, 800));
  const QString refusal = GetLanText(10292) + ": " + GetLanText(10616);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rights);
    TheApp().m_UserRights = c.rights;
    // Starts each case from the live tab. Messages are cleared after this click, so only the
    // answer of the tested tab is counted.
    Click(TDlgBottomTool::IDC_LIVE);
    app.messages.clear();
    Click(c.tab);
    EXPECT_EQ(app.messages, c.allowed ? QStringList() : QStringList{refusal});
    EXPECT_EQ(bar().Button(c.tab).GetChecked(), c.allowed);
    EXPECT_EQ(bar().Button(TDlgBottomTool::IDC_LIVE).GetChecked(), !c.allowed);
    const bool map = c.tab == TDlgBottomTool::IDC_EMAP;
    // The map opens as a dialog over the live page, so its tab is marked while the page number
    // stays 0.
    EXPECT_EQ(bar().CurrentPage(), c.allowed && !map ? 1 : 0);
    if (map) {
      EXPECT_EQ(bar().MapDlg()->isVisible(), c.allowed);
      // An open map would cover the next case.
      bar().MapDlg()->hide();
    }
  }
  // With the map open over the live page, the live tab does nothing: the page did not change.
  TheApp().m_UserRights = 0x10;
  Click(TDlgBottomTool::IDC_EMAP);
  Click(TDlgBottomTool::IDC_LIVE);
  EXPECT_TRUE(bar().Button(TDlgBottomTool::IDC_EMAP).GetChecked());
  QTest::keyClick(&bar(), Qt::Key_Escape);
  EXPECT_TRUE(bar().isVisible());
}

// The tabs of the preview bar under the bottom bar's "System Configuration" and "Device" tabs,
// clicked by an operator without device management, record schedules and alarm plans (0x7D0) and
// by one with every right: a page whose right he lacks is refused and the page and the marks stay;
// the devices and logs pages open and refuse each change themselves.
TEST_F(ChildViewTest, EveryTabToAManagementPageChecksItsRight) {
  using P = TPreviewToolDlg;
  // Each road names the tab of the bottom bar, the tab of the preview bar it leads to, the page
  // number in the container, and whether the operator with 0x7D0 may open that page.
  const struct {
    UINT bottomTab;
    int previewTab;
    int page;
    bool forOperator;
  } roads[] = {
      {TDlgBottomTool::IDC_SYSCONFIG, P::IDC_GROUP, 2, true},
      {TDlgBottomTool::IDC_SYSCONFIG, P::IDC_OPTION, 3, true},
      {TDlgBottomTool::IDC_SYSCONFIG, P::IDC_RECORD, 4, false},
      {TDlgBottomTool::IDC_SYSCONFIG, P::IDC_USER, 5, true},
      {TDlgBottomTool::IDC_SYSCONFIG, P::IDC_LOG, 6, true},
      {TDlgBottomTool::IDC_DEVICE, P::IDC_ALARMLINK, 1, false},
      {TDlgBottomTool::IDC_DEVICE, P::IDC_DEVICE, 0, true},
  };
  Start(QSize(1280, 800));
  const QString refusal = GetLanText(10292) + ": " + GetLanText(10616);
  TDeviceMngDlg& container = view->DeviceMng();
  // The operator goes first, so the pages refused to him have not been opened by these roads
  // before.
  for (UserRights rights : {UserRights(0x7D0), kAllUserRights}) {
    TheApp().m_UserRights = rights;
    for (const auto& road : roads) {
      SCOPED_TRACE(testing::Message() << "rights " << rights << " page " << road.page);
      const bool allowed = rights == kAllUserRights || road.forOperator;
      Click(TDlgBottomTool::IDC_LIVE);
      Click(road.bottomTab);
      // The page the bottom tab has just opened depends on the one used last, so it is read and
      // not assumed. A refusal must leave it in place.
      const int before = container.m_nCurPage;
      CPngButton* tab = view->PreviewTool().Button(road.previewTab);
      ASSERT_TRUE(tab->isVisible());
      // The mark is taken off first; if it is there afterwards, the click has set it.
      tab->SetChecked(FALSE);
      app.messages.clear();
      QTest::mouseClick(tab, Qt::LeftButton);
      EXPECT_EQ(app.messages, allowed ? QStringList() : QStringList{refusal});
      EXPECT_EQ(container.m_nCurPage, allowed ? road.page : before);
      EXPECT_EQ(tab->GetChecked(), allowed);
      if (road.page > 0) {
        EXPECT_EQ(container.Page(road.page)->isVisible(), allowed);
      }
    }
  }
  // A page the user may no longer open is not shown again by the bottom bar's tab either.
  QTest::mouseClick(view->PreviewTool().Button(P::IDC_ALARMLINK), Qt::LeftButton);
  Click(TDlgBottomTool::IDC_SYSCONFIG);
  QTest::mouseClick(view->PreviewTool().Button(P::IDC_RECORD), Qt::LeftButton);
  TheApp().m_UserRights = 0x7D0;
  app.messages.clear();
  for (UINT tab : {TDlgBottomTool::IDC_SYSCONFIG, TDlgBottomTool::IDC_DEVICE}) {
    Click(TDlgBottomTool::IDC_LIVE);
    Click(tab);
    // The remembered pages 1 and 4 now lack their right, so the tabs fall back to page 0 for
    // devices and page 3 for the configuration, without a message.
    EXPECT_EQ(container.m_nCurPage, tab == TDlgBottomTool::IDC_DEVICE ? 0 : 3);
    EXPECT_FALSE(container.Page(4)->isVisible());
    EXPECT_FALSE(container.Page(1)->isVisible());
  }
  EXPECT_TRUE(app.messages.isEmpty());
}

TEST_F(ChildViewTest, TitleBarShowsTheClockPlacesItsButtonsAndDragsTheFrame) {
  Start(QSize(1280, 800));
  CDlgTitle& title = view->TitleBar();
  EXPECT_EQ(title.TitleText().text(), GetLanText(10001));
  EXPECT_EQ(title.ClockText().text(), "2026-03-07 09:05:04");
  // At a width of 1280 the button starts at 1238 and ends 10 pixels before the right edge.
  EXPECT_EQ(title.CloseButton().geometry(), QRect(1280 - 42, 4, 32, 22));
  clock.Advance(1000);
  EXPECT_EQ(title.ClockText().text(), "2026-03-07 09:05:05");
  // Format 3 puts the day first, unlike the clock shown above.
  EXPECT_EQ(FormatClockText(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4)), 3),
            "07-03-2026 09:05:04");

  QTest::mousePress(&title, Qt::LeftButton, {}, QPoint(200, 10));
  QCoreApplication::processEvents();
  EXPECT_TRUE(app.frame->IsDragging());
  const QPoint before = app.frame->pos();
  // The event is built by hand so that it carries no pressed button, although the frame still
  // counts as being dragged.
  QMouseEvent move(QEvent::MouseMove, QPointF(220, 10), QPointF(), Qt::NoButton, Qt::NoButton, {});
  QCoreApplication::sendEvent(&title, &move);
  QCoreApplication::processEvents();
  EXPECT_EQ(app.frame->pos(), before); // the left button is up: no move
  QTest::mouseRelease(&title, Qt::LeftButton, {}, QPoint(220, 10));
  QCoreApplication::processEvents();
  EXPECT_FALSE(app.frame->IsDragging());

  QTest::mouseClick(&title.AboutButton(), Qt::LeftButton);
  EXPECT_EQ(app.abouts, 1);
  QTest::mouseClick(&title.MinButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_TRUE(app.frame->isMinimized());
}

TEST(AboutDlg, ShowsNameTextsAndClosesWithEsc) {
  // The second round shows that the box can be built and closed again after the first.
  for (int round = 0; round < 2; ++round) {
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), GetLanText(10002));
    EXPECT_EQ(static_cast<QLabel*>(about.GetDlgItem(CAboutDlg::IDC_PROGRAM_NAME))->text(),
              GetLanText(10001));
    EXPECT_EQ(static_cast<QLabel*>(about.GetDlgItem(CAboutDlg::IDC_TEXT_LINE))->text(),
              GetLanText(10005));
    EXPECT_EQ(static_cast<QPushButton*>(about.GetDlgItem(1))->text(), GetLanText(10293));
    about.show();
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_EQ(about.result(), IDCANCEL);
  }
}

} // namespace

namespace {

// Counts the lock command and does not run the real lock.
class MenuTool : public TMenuToolDlg {
public:
  int locks = 0;

protected:
  void RunLock() override { ++locks; }
};

// The program starts without any right. Lock and about work all the same, while the log search is
// refused. With the log right alone, the log, the batch settings and the task list open without
// another refusal.
TEST_F(ChildViewTest, TheToolMenuLocksShowsAboutAndChecksTheLogRight) {
  Start(QSize(1280, 800), 0);
  MenuTool menu;
  menu.OnInitDialog();
  menu.OnButtonClicked("BTN_LOCK_SYSTEM");
  EXPECT_EQ(menu.locks, 1);
  menu.OnButtonClicked("BTN_ABOUT");
  EXPECT_EQ(app.abouts, 1);
  menu.OnLabelClicked("STATIC_TITELINFO");
  menu.OnButtonClicked("BTN_DEPLOY");
  EXPECT_TRUE(app.messages.isEmpty());
  // An empty name means that no dialog opened; the refusal arrives as a message.
  EXPECT_EQ(ModalOf([&] { menu.OnButtonClicked("BTN_LOG_SEARCH"); }), "");
  EXPECT_EQ(app.messages, QStringList{GetLanText(10292) + ": " + GetLanText(10616)});
  TheApp().m_UserRights = TMenuToolDlg::kLogQueryRight;
  EXPECT_EQ(ModalOf([&] { menu.OnButtonClicked("BTN_LOG_SEARCH"); }), "TLogDlg");
  EXPECT_EQ(ModalOf([&] { menu.OnButtonClicked("BTN_BATCH_SET"); }), "TDlgBatchSetting");
  EXPECT_EQ(ModalOf([&] { menu.OnButtonClicked("BTN_TASK_EXEC"); }), "TDlgTimingTaskExec");
  EXPECT_EQ(app.messages.size(), 1);
}

// The commands that have no control: each opens its dialog or posts its message; the device
// manager needs its right.
TEST_F(ChildViewTest, TheBarsCommandsWithoutControlsOpenTheirDialogs) {
  Start(QSize(1280, 800), 0x7FFF & ~TDlgBottomTool::kDeviceManagerRight);
  EXPECT_EQ(ModalOf([&] { bar().OnCommand(TDlgBottomTool::ID_DEVICE_MANAGER); }), "");
  EXPECT_EQ(app.messages, QStringList{GetLanText(10292) + ": " + GetLanText(10616)});
  TheApp().m_UserRights = TDlgBottomTool::kDeviceManagerRight;
  EXPECT_EQ(ModalOf([&] { bar().OnCommand(TDlgBottomTool::ID_DEVICE_MANAGER); }), "TDeviceMngDlg");
  // The advanced settings start and stop services: administrators only.
  TreeContext().UserLevel = 1;
  EXPECT_EQ(ModalOf([&] { bar().OnCommand(TDlgBottomTool::ID_ADVANCED_PARAM); }),
            "TDlgAdvancedParam");
  EXPECT_EQ(ModalOf([&] { bar().OnCommand(TDlgBottomTool::IDC_EXPORT); }), "TRecManagerDlg");

  MessageRecorder mainWindow;
  // The recorder takes the frame's place as the main window, so the message the command posts can
  // be read back.
  RegisterMainWindow(mainWindow.GetSafeHwnd());
  EXPECT_TRUE(bar().OnCommand(TDlgBottomTool::ID_STOP_ALARM_SOUND));
  // A command that is known but does nothing still counts as handled, whereas the unknown 1 does
  // not. Neither adds a message to the one expected below.
  EXPECT_TRUE(bar().OnCommand(TDlgBottomTool::ID_NOTHING));
  EXPECT_FALSE(bar().OnCommand(1));
  QCoreApplication::processEvents();
  ASSERT_EQ(mainWindow.messages.size(), 1u);
  EXPECT_EQ(mainWindow.messages[0].message, WM_STOP_ALARM_SOUND);
  EXPECT_EQ(mainWindow.messages[0].wParam, 0u);
  EXPECT_EQ(mainWindow.messages[0].lParam, 0);
  // The frame must be registered again before the recorder goes out of scope, or the program would
  // keep the handle of a window that is gone.
  RegisterMainWindow(app.frame->GetSafeHwnd());
  EXPECT_EQ(app.messages.size(), 1);
}

} // namespace

namespace {

TEST_F(ChildViewTest, DemoDevicesFillOnlyAnEmptyDeviceList) {
  Start(QSize(1280, 800));
  EXPECT_EQ(AddDemoDevices(), 3);
  EXPECT_EQ(GetRecordCount("SELECT * FROM [DevMng] where nType=64 and DevPort=8200"), 3);
  EXPECT_EQ(GetRecordCount("SELECT * FROM [ChannelMng] where ChNo=1"), 3)
      << "channels count from 1";
  EXPECT_EQ(GetRecordCount("SELECT * FROM [AreaMng] where ParentAreaID=0"), 1);
  // The list now holds the three devices of the first call, so the second adds none and the total
  // stays at 3.
  EXPECT_EQ(AddDemoDevices(), 0);
  EXPECT_EQ(GetRecordCount("SELECT * FROM [DevMng]"), 3);
}

} // namespace

namespace {

// Copies a folder with everything below it, hidden entries included. The target is created first
// because QFile::copy makes no folders, and without the dot entries left out the recursion would
// not end.
void copyTree(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QFileInfo& entry :
       QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
    if (entry.isDir())
      copyTree(entry.filePath(), to + "/" + entry.fileName());
    else
      QFile::copy(entry.filePath(), to + "/" + entry.fileName());
  }
}

// A resource folder as an installation has it: the shipped files with the generated skin.
struct InstalledResources {
  QTemporaryDir dir;
  // Links the entries into a temporary folder and does not copy them; the skin is linked beside
  // them under the name the program looks for.
  InstalledResources() {
    for (const QFileInfo& entry :
         QDir(VZ_RESOURCE_DIR).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
      QFile::link(entry.absoluteFilePath(), dir.filePath(entry.fileName()));
    QFile::link(VZ_SKIN_DIR, dir.filePath("SkinVorn"));
    Folders::SetResourceDir(dir.path());
  }
  // Runs before dir is destroyed, so the resource folder does not point to a deleted one.
  ~InstalledResources() { Folders::SetResourceDir(VZ_RESOURCE_DIR); }
};

} // namespace

// A corrupt skin once started the program without tabs, tool bar or close button, and without a
// word. Each file of the program folder's skin that cannot be read gives way to the shipped one
// and is reported once, however often the panels read it.
TEST_F(ChildViewTest, ACorruptSkinFallsBackToTheShippedOneAndIsReportedOnce) {
  // Takes back the folder set by SetUp; otherwise the skin in the program folder would not be
  // looked at.
  Skin::SetFolder(QString());
  InstalledResources resources;
  copyTree(VZ_SKIN_DIR, home.path("SkinVorn"));
  const QString main = home.path("SkinVorn/main/");
  // Read before the file is overwritten, since half of it serves as the damaged image.
  const QByteArray close = ReadFile(main + "close.png");
  // Three kinds of damage: an image cut in half, empty files, and binary bytes in place of text.
  // The length of the last is given because the bytes contain a zero, at which a plain literal
  // would end.
  const struct {
    const char* name;
    QByteArray bytes;
  } corrupt[] = {
      {"close.png", close.left(close.size() / 2)},
      {"top_tab.png", ""},
      {"header.ini", QByteArray("\x01\x02\0garbage\xff", 12)},
      {"bottom_config.ini", ""},
  };
  for (const auto& c : corrupt)
    WriteFile(main + c.name, c.bytes);
  // The fallback works file by file: the damaged image comes from the resource folder, its intact
  // neighbour still from the program folder.
  EXPECT_EQ(Skin::MainPath("close.png"), resources.dir.filePath("SkinVorn/main/close.png"));
  EXPECT_EQ(Skin::MainPath("min.png"), main + "min.png") << "the readable files are the skin's";

  Start(QSize(1280, 800));
  CPngButton& closeButton = view->TitleBar().CloseButton();
  EXPECT_TRUE(closeButton.isVisible());
  ASSERT_FALSE(closeButton.size().isEmpty()) << "the shipped layout places it";
  const QImage face = closeButton.grab().toImage();
  bool drawn = false; // the shipped image gives it a face of more than one colour
  // Looks for one pixel that differs from the corner and stops there; a button without an image
  // would be a single colour.
  for (int y = 0; y < face.height() && !drawn; ++y)
    for (int x = 0; x < face.width() && !drawn; ++x)
      drawn = face.pixel(x, y) != face.pixel(0, 0);
  EXPECT_TRUE(drawn);
  for (UINT id :
       {TDlgBottomTool::IDC_LIVE, TDlgBottomTool::IDC_DEVICE, TDlgBottomTool::IDC_SYSCONFIG}) {
    EXPECT_TRUE(bar().Button(id).isVisible()) << id;
    EXPECT_FALSE(bar().Button(id).size().isEmpty()) << id;
  }
  app.frame->resize(1920, 1080); // every panel lays itself out again, reading its files again
  ASSERT_TRUE(WaitUntil([] { return VisibleNotices().size() >= 4; }));
  // Leaves time for a fifth notice to appear, which the exact count below would catch.
  QTest::qWait(50);
  const QList<MyMessageBox*> notices = VisibleNotices();
  ASSERT_EQ(notices.size(), 4);
  QStringList texts;
  for (MyMessageBox* notice : notices) {
    // The notices must not block the window they report about.
    EXPECT_FALSE(notice->isModal());
    texts << qobject_cast<QLabel*>(notice->GetDlgItem(MyMessageBox::kMessageId))->text();
  }
  for (const auto& c : corrupt)
    EXPECT_EQ(texts.filter(main + c.name).size(), 1) << c.name << texts.join('\n').toStdString();
  app.frame->grab().save(QDir::tempPath() + "/vz-corrupt-skin.png");
  for (MyMessageBox* notice : notices)
    notice->close();
  // Another layout reads the files once more, now with the notices closed, and must not bring them
  // back.
  app.frame->resize(1280, 800);
  QTest::qWait(50);
  EXPECT_TRUE(VisibleNotices().isEmpty()) << "reported once";
}

namespace {

// Runs the action and answers what it opens: the command of the menu is clicked, each message box
// is answered with its left button. The boxes as "caption: text"; menuAt receives where the menu
// stood.
QStringList AnsweringMenuAndBoxes(UINT command, const std::function<void()>& action,
                                  QPoint* menuAt = nullptr) {
  QStringList boxes;
  QTimer poll;
  // Runs inside the loop of the menu or the box while action() is blocked. A menu is handled
  // first, and nothing else is done in that tick.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      if (menuAt)
        *menuAt = menu->pos();
      for (QAction* item : menu->actions())
        if (item->data().toUInt() == command)
          return QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
      // Reached when no entry carries the command; closing the menu lets action() return.
      menu->close();
      return;
    }
    for (MyMessageBox* box : VisibleNotices()) {
      boxes << box->windowTitle() + ": " +
                   qobject_cast<QLabel*>(box->GetDlgItem(MyMessageBox::kMessageId))->text();
      QTest::mouseClick(box->GetDlgItem(IDOK), Qt::LeftButton);
    }
  });
  poll.start(5);
  action();
  return boxes;
}

} // namespace

// The system configuration page offers the configuration's export and import beside its save:
// an administrator with right 0x20 exports and imports by clicks; anyone else is refused.
TEST_F(ChildViewTest, TheSystemConfigurationPageExportsAndImportsTheConfiguration) {
  Start(QSize(1280, 800));
  TreeContext().UserLevel = 1;
  QStringList infos;
  const auto previousInfo = TreeContext().ShowInfo;
  // Collects the information texts in a local list. The hook is global, so the old one is put back
  // at the end of the test.
  TreeContext().ShowInfo = [&](const QString& text, const QString& detail) {
    infos << text + "|" + detail;
  };
  Click(TDlgBottomTool::IDC_SYSCONFIG);
  auto* page = view->DeviceMng().findChild<CDlgPath*>();
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->isVisible());
  auto* button = qobject_cast<QPushButton*>(page->GetDlgItem(CDlgPath::kConfigurationButton));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->text(), GetLanText(10997));
  EXPECT_TRUE(button->isVisible());
  QTemporaryDir out;
  const QString archive = out.path() + "/SysConfig.conf";
  QList<bool> asked; // save or open
  // Takes the place of the file chooser and notes whether it was asked to save or to open. The
  // path stays the same, so the import reads the archive the export has written.
  page->chooseArchive = [&](bool save) {
    asked << save;
    return archive;
  };
  QPoint menuAt;
  const auto clickMenu = [&](UINT command) {
    return AnsweringMenuAndBoxes(
        command, [&] { QTest::mouseClick(button, Qt::LeftButton); }, &menuAt);
  };
  const QString refusal = GetLanText(10292) + ": " + GetLanText(10616);

  TreeContext().UserRights = 0x7FFF;
  EXPECT_EQ(clickMenu(ConfigurationMenu::kExport), QStringList{});
  EXPECT_EQ(infos, QStringList{GetLanText(10885) + "|"});
  EXPECT_TRUE(QFileInfo(archive).isFile());
  // The menu opens at the lower edge of the button, 100 pixels to the left of it.
  EXPECT_EQ(menuAt, button->mapToGlobal(QPoint(-100, button->height())));
  infos.clear();
  // The import asks first; the helper agrees with the left button, and only the information text
  // afterwards reports the result.
  EXPECT_EQ(clickMenu(ConfigurationMenu::kImport),
            QStringList{GetLanText(10292) + ": " + GetLanText(10873)});
  EXPECT_EQ(infos, QStringList{GetLanText(10872) + "|"});
  EXPECT_TRUE(QFileInfo(home.path("SystempConfig/SoftData.ini")).isFile());
  EXPECT_EQ(asked, (QList<bool>{true, false}));

  // Level and right are both needed. The first user has the level without 0x20; the second has
  // 0x20, which is part of 0x7FFF, but the wrong level.
  struct Case {
    const char* label;
    int level;
    DWORD rights;
  } refused[] = {{"administrator without 0x20", 1, 0x7FFF & ~0x20u},
                 {"ordinary user with 0x20", 2, 0x7FFF}};
  for (const Case& c : refused) {
    TreeContext().UserLevel = c.level;
    TreeContext().UserRights = c.rights;
    infos.clear();
    EXPECT_EQ(clickMenu(ConfigurationMenu::kExport), QStringList{refusal}) << c.label;
    EXPECT_TRUE(infos.isEmpty()) << c.label;
  }
  // Still the two questions from before: a refusal comes ahead of the file chooser.
  EXPECT_EQ(asked.size(), 2);
  TreeContext().ShowInfo = previousInfo;
}
