#include "FrameFixture.h"

#include "device/TreeContext.h"
#include "emap/DlgMapMng.h"
#include "emap/MapVideoDlg.h"
#include "foundation/LanTable.h"
#include "liveview/GroupConfigDlg.h"
#include "liveview/VideoMngDlg.h"
#include "platform/Folders.h"
#include "servers/VtduMgr.h"
#include "shell/ChildView.h"
#include "support/ScopedMount.h"
#include "support/VisibleNotices.h"
#include "support/WaitUntil.h"
#include "users/LogServer.h"
#include "users/SettingManagerDlg.h"
#include "users/UserManagerDlg.h"
#include "users/UserTestSupport.h"
#include "widgets/ColorRef.h"
#include "widgets/MyMenu.h"
#include "widgets/MyMessageBox.h"
#include "widgets/PngButton.h"
#include "widgets/SkinLayout.h"
#include "widgets/WidgetTestSupport.h"

#include <QDialog>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

TEST_F(MainFrameTest, CreationShowsTheWindowThenStartsTheServicesInOrder) {
  Start();
  RecordingFrame& frame = *app.frame;
  EXPECT_EQ(frame.windowTitle(), "VornZUD");
  EXPECT_TRUE(frame.isVisible());
  EXPECT_TRUE(frame.windowState() & Qt::WindowMaximized);
  // A killed run's open files get their stop rows before any service can write another.
  EXPECT_EQ(frame.calls.mid(0, 17),
            QStringList({"CMainFrame::LoadTimeSchedules", "CMainFrame::LoadTriggers",
                         "CMainFrame::LoadTimingTask", "WM_AUTO_PREVIEW", "WM_EMAP_INIT",
                         "TLogServer::WriteLog", "CloseRecordFilesOfEndedRun",
                         "TLogServer::InitRecordPool",
                         "TLogServer::StartDiskSrvr", "ActionServer::StartActionSrvr",
                         "AlarmSoundThreadProc", "TDiskServer::StartDiskSrvr",
                         "CIDevice::InitalDeviceInterface", "TDeviceCache::StartAutoLogin",
                         "CMainFrame::LoadFileServerConfig", "CMainFrame::LoadStreamServers",
                         "CMainFrame::LoadHttpServerConfig"}));
  for (UINT_PTR id : {107, 108, 110, 111, 113, 114})
    EXPECT_TRUE(frame.HasTimer(id)) << id;
  // The map dialog loads its tree once the posted message arrives.
  QCoreApplication::processEvents();
  EXPECT_TRUE(frame.MapDlg()->IsMapTreeLoaded());
  // The login entry reaches the Log table.
  ASSERT_TRUE(TLogServer::Instance().Flush(30000));
  EXPECT_EQ(LogRows("LogSubType = 10001"), 1);
  EXPECT_EQ(frame.m_bFileServerEnabled, 0);
  EXPECT_EQ(frame.m_nFileServerPort, 5000);
  EXPECT_FALSE(frame.calls.contains("CMainFrame::StartFileServer"));
  EXPECT_FALSE(frame.calls.contains("CMainFrame::StartHttpServer"));
}

TEST_F(MainFrameTest, AutoPreviewNeedsTheLiveViewRightAndSavedWindows) {
  struct Case {
    UserRights rights;
    int save;
    bool posted;
  };
  for (const Case& c : {Case{0x400, 1, true}, Case{0x3FF, 1, false}, Case{0x400, 0, false}}) {
    SeededHome otherHome;
    FrameApp other;
    other.rights = c.rights;
    other.previewSave = c.save;
    ASSERT_TRUE(other.InitInstance());
    EXPECT_EQ(other.frame->calls.contains("WM_AUTO_PREVIEW"), c.posted) << c.rights << c.save;
    EXPECT_TRUE(other.frame->calls.contains("WM_EMAP_INIT"));
  }
}

TEST_F(MainFrameTest, TheFirstSecondOfANewDayRestartsTheRecordingsOnce) {
  Start(QDateTime(QDate(2026, 1, 5), QTime(23, 59, 58)));
  RecordingFrame& frame = *app.frame;
  clock->Advance(1000);
  EXPECT_EQ(frame.Count("RestartAllRecordings"), 0);
  clock->Advance(1000); // 00:00:00
  EXPECT_EQ(frame.Count("RestartAllRecordings"), 1);
  EXPECT_EQ(frame.m_strRecordDay, "2026-01-06");
  clock->Advance(5000);
  EXPECT_EQ(frame.Count("RestartAllRecordings"), 1);
  EXPECT_EQ(frame.Count("CheckRecordFileLength"), 7);
  EXPECT_EQ(frame.Count("StopExpiredAlarmRecords"), 7);
  EXPECT_EQ(frame.Count("CheckRecordSchedules"), 3);
}

TEST_F(MainFrameTest, ThePurgeDeletesRowsOlderThanTheKeptDays) {
  Start();
  RecordingFrame& frame = *app.frame;
  ASSERT_TRUE(TLogServer::Instance().Flush(30000));
  for (const char* time : {"2026-01-04 07:59:59", "2026-01-04 08:00:00", "2026-01-04 08:00:01"}) {
    ASSERT_TRUE(ExecuteSql("insert into [Log](OperationTime,DETAIL) values(?,'old')", {time}));
    ASSERT_TRUE(ExecuteSql("insert into [Alarm](AlarmTime,DETAIL) values(?,'old')", {time}));
  }
  app.m_SysConfig.OperateLogSaved = 1;
  app.m_SysConfig.AlarmLogSaved = 0;
  clock->Advance(30000); // the purge runs 30 s later: the cut-off is 2026-01-04 08:00:30
  EXPECT_EQ(frame.Count("CMainFrame::DeleteExpiredLogs"), 1);
  EXPECT_EQ(LogRows("DETAIL = 'old'"), 0);
  EXPECT_EQ(GetRecordCount("SELECT * FROM [Alarm]"), 3);

  app.m_SysConfig.AlarmLogSaved = 1;
  frame.DeleteExpiredLogs(); // cut-off 2026-01-04 08:00:30 again: all three are older
  EXPECT_EQ(GetRecordCount("SELECT * FROM [Alarm]"), 0);
}

// The purge runs every 30 s: a failure shows its box when the purge starts failing, not again
// while it keeps failing, nor after a purge in between that found nothing to delete (no write
// worked), and again after one that deleted rows.
TEST_F(MainFrameTest, AFailingPurgeShowsItsBoxOncePerFailure) {
  Start();
  RecordingFrame& frame = *app.frame;
  ASSERT_TRUE(TLogServer::Instance().Flush(30000));
  app.m_SysConfig.AlarmLogSaved = 1;
  app.m_SysConfig.OperateLogSaved = 1;
  const auto boxes = [&] { return app.dbErrors.filter("Alarm").size(); };
  ASSERT_TRUE(ExecuteSql("alter table Alarm rename to AlarmAside"));
  clock->Advance(3 * 30000);
  EXPECT_EQ(frame.Count("CMainFrame::DeleteExpiredLogs"), 3);
  EXPECT_EQ(boxes(), 1);
  ASSERT_TRUE(ExecuteSql("alter table AlarmAside rename to Alarm"));
  clock->Advance(30000);
  EXPECT_EQ(boxes(), 1);
  ASSERT_TRUE(ExecuteSql("alter table Alarm rename to AlarmAside"));
  clock->Advance(2 * 30000);
  EXPECT_EQ(boxes(), 1) << "the purge between deleted nothing";
  ASSERT_TRUE(ExecuteSql("alter table AlarmAside rename to Alarm"));
  // Written past the helpers, so that only the purge's delete counts as a write.
  ASSERT_TRUE(app.m_pConnection->Execute(
      "insert into Alarm(AlarmTime, UserName, AlarmType, DETAIL, UserID) "
      "values('2000-01-01 00:00:00', 'admin', 1, 'old', 1)"));
  clock->Advance(30000);
  EXPECT_EQ(GetRecordCount("SELECT * FROM [Alarm]"), 0);
  ASSERT_TRUE(ExecuteSql("alter table Alarm rename to AlarmAside"));
  clock->Advance(2 * 30000);
  EXPECT_EQ(boxes(), 2);
  EXPECT_EQ(app.dbErrors.size(), 2) << "the Log statement runs and works all along";
}

TEST_F(MainFrameTest, ATimerDoesNotRunAgainWhileItsWorkIsRunning) {
  Start();
  RecordingFrame& frame = *app.frame;
  frame.reenterPurge = true;
  frame.OnTimer(CMainFrame::kTimerPurgeLogs);
  EXPECT_EQ(frame.Count("CMainFrame::DeleteExpiredLogs"), 1);
  frame.reenterPurge = false;
  frame.OnTimer(CMainFrame::kTimerPurgeLogs);
  EXPECT_EQ(frame.Count("CMainFrame::DeleteExpiredLogs"), 2);
}

TEST_F(MainFrameTest, TheIrcutTaskRunsOnEnteringAndLeavingItsWindow) {
  Start(QDateTime(QDate(2026, 1, 5), QTime(7, 59, 50)));
  RecordingFrame& frame = *app.frame;
  frame.m_IrcutTask = {true, QTime(8, 0), QTime(20, 0)};
  const auto runs = [&] { return frame.Count("CMainFrame::StartIrcutTask(2)"); };
  clock->Advance(30000); // 08:00:20
  EXPECT_EQ(runs(), 1);
  clock->Advance(300000); // 08:05:20, exactly five minutes later
  EXPECT_EQ(runs(), 1);
  clock->Advance(30000); // 08:05:50
  EXPECT_EQ(runs(), 2);
  EXPECT_EQ(frame.Count("CMainFrame::StartIrcutTask(3)"), 0);
  clock->Advance(qint64(12) * 3600 * 1000 - 6 * 60 * 1000); // 19:59:50
  EXPECT_EQ(frame.Count("CMainFrame::StartIrcutTask(3)"), 0);
  clock->Advance(30000); // 20:00:20
  EXPECT_EQ(frame.Count("CMainFrame::StartIrcutTask(3)"), 1);
  EXPECT_TRUE(frame.calls.last().startsWith("CMainFrame::StartIrcutTask(3)") ||
              frame.calls.lastIndexOf("CMainFrame::StartIrcutTask(3)") >
                  frame.calls.lastIndexOf("CMainFrame::StartIrcutTask(2)"));
}

// The worker asks the frame for the cameras and goes on only once the frame has answered; the
// task's settings are saved into the program folder's file and taken at once.
TEST_F(MainFrameTest, TheIrcutWorkerGetsItsCameraListFromTheFrameAndTheDialogSavesThroughIt) {
  Start();
  RecordingFrame& frame = *app.frame;
  frame.IrcutWorker().SetStartDelayMs(0);
  frame.StartIrcutTask(3);
  EXPECT_TRUE(WaitUntil([&] { return !frame.IrcutWorker().IsRunning(); }, 20000));

  ASSERT_TRUE(GetTimingTaskOwner().Save);
  EXPECT_EQ(GetTimingTaskOwner().Save(1, "06:30", "18:45"), 1) << "the seeded file";
  EXPECT_TRUE(frame.m_IrcutTask.enabled);
  EXPECT_EQ(frame.m_IrcutTask.start, QTime(6, 30));
  EXPECT_EQ(GetTimingTaskOwner().Current().stop, QTime(18, 45));
  IrcutTask loaded;
  EXPECT_EQ(LoadTimingTaskFile(Folders::ProgramPath("TaskConfig.xml"), &loaded), 1);
  EXPECT_EQ(loaded.stop, QTime(18, 45));
}

TEST_F(MainFrameTest, ClosingStoresTheExitEntryBeforeTheProcessEnds) {
  Start();
  RecordingFrame& frame = *app.frame;
  int exitCode = -1;
  int exitRows = -1;
  ProcessEnd previous = SetProcessEnd([&](int code) {
    exitCode = code;
    exitRows = LogRows("LogSubType = 10002 and DETAIL = '" + GetLanText(10643) + "'");
  });
  frame.exitAnswer = IDCANCEL;
  frame.close();
  EXPECT_EQ(frame.exitQuestions, 1);
  EXPECT_EQ(exitCode, -1);
  EXPECT_TRUE(frame.isVisible());

  frame.exitAnswer = IDOK;
  frame.OnTrayExit();
  EXPECT_EQ(frame.exitQuestions, 2);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(exitRows, 1);
  EXPECT_FALSE(frame.TrayIcon()->isVisible());
  SetProcessEnd(previous);
}

// With the program's disk full, each failing write of the exit (the grid's saved windows) once
// opened a modal error box, and so did every failing write on the UI thread while running. The
// failures give one notice per cause that waits for nobody, and the exit goes on.
TEST_F(MainFrameTest, OnAFullDiskFailingWritesNeverStopTheUiOrTheExit) {
  ScopedMount disk(ScopedMount::Tmpfs, home.dir(), 16 << 20);
  if (!disk.ok())
    GTEST_SKIP() << "no mount here";
  Folders::SeedProgramDir();
  struct RealBoxesApp : FrameApp {
    void InstallDbErrorSink() override { CQelDvrClientApp::InstallDbErrorSink(); }
  };
  clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 1, 5), QTime(8, 0)));
  RealBoxesApp real;
  ASSERT_TRUE(real.InitInstance()) << real.messages.join('\n').toStdString();
  RecordingFrame& frame = *real.frame;
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(ExecuteSql("insert into WndMng(WndIndex,PreType,PreID) values(?,0,?)", {i, i + 1}));
  FillDisk(home.dir());

  int modalBoxes = 0;
  QTimer watcher; // answers a modal box, which would otherwise stop the test where it stands
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<MyMessageBox*>(QApplication::activeModalWidget())) {
      ++modalBoxes;
      box->reject();
    }
  });
  watcher.start(5);

  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(ExecuteSql("insert into WndMng(WndIndex,PreType,PreID) values(?,0,?)",
                            {10 + i, QString(20000, u'x')}));
  EXPECT_EQ(modalBoxes, 0);
  ASSERT_TRUE(WaitUntil([&] { return !VisibleNotices().isEmpty(); }));
  QTest::qWait(50);
  ASSERT_EQ(VisibleNotices().size(), 1) << "one notice for one cause";
  EXPECT_TRUE(qobject_cast<QLabel*>(VisibleNotices()[0]->GetDlgItem(MyMessageBox::kMessageId))
                  ->text()
                  .contains("full"));

  int exitCode = -1;
  ProcessEnd previous = SetProcessEnd([&](int code) { exitCode = code; });
  frame.exitAnswer = IDOK;
  frame.OnTrayExit();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(modalBoxes, 0);
  SetProcessEnd(previous);
  watcher.stop();
  QCoreApplication::processEvents();
  for (MyMessageBox* box : VisibleNotices())
    box->close();
}

TEST_F(MainFrameTest, WithTheRestartFlagTheCloseAsksNothing) {
  Start();
  int ended = 0;
  ProcessEnd previous = SetProcessEnd([&](int) { ++ended; });
  g_nRestartFlag = 1;
  app.frame->close();
  EXPECT_EQ(app.frame->exitQuestions, 0);
  EXPECT_EQ(ended, 1);
  SetProcessEnd(previous);
}

TEST(KeyFilter, KeysByState) {
  struct Case {
    int key;
    bool released;
    KeyState state;
    KeyAction action;
  };
  const KeyState none;
  const KeyState locked{true, false, false};
  const KeyState lockedLogin{true, true, false};
  const KeyState full{false, false, true};
  const KeyState lockShown{false, false, false, true};
  const KeyState frame{false, false, false, false, true};
  const KeyState both{false, false, true, false, true};
  const Case cases[] = {
      {Qt::Key_Space, false, none, KeyAction::PassOn},
      {Qt::Key_Space, false, locked, KeyAction::Unlock},
      {Qt::Key_Space, true, locked, KeyAction::Unlock},
      {Qt::Key_Space, false, lockedLogin, KeyAction::PassOn},
      {Qt::Key_Escape, false, none, KeyAction::PassOn},
      {Qt::Key_Escape, false, full, KeyAction::LeaveFullScreen},
      {Qt::Key_Escape, true, full, KeyAction::LeaveFullScreen},
      {Qt::Key_F5, false, none, KeyAction::PassOn},
      {Qt::Key_F5, true, none, KeyAction::RemoteConfig},
      {Qt::Key_F5, true, locked, KeyAction::PassOn},
      {Qt::Key_F5, true, full, KeyAction::RemoteConfig},
      {Qt::Key_F5, true, lockShown, KeyAction::PassOn},
      {Qt::Key_Space, false, lockShown, KeyAction::PassOn},
      {Qt::Key_A, true, locked, KeyAction::PassOn},
      {Qt::Key_Escape, false, frame, KeyAction::LeaveFrameFullScreen},
      {Qt::Key_Escape, true, frame, KeyAction::PassOn},
      {Qt::Key_Escape, false, both, KeyAction::LeaveFullScreen},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecideKeyAction(c.key, c.released, c.state), c.action)
        << c.key << " released " << c.released;
}

TEST_F(MainFrameTest, EscLeavesFullScreen) {
  Start();
  RecordingFrame& frame = *app.frame;
  CVideoMngDlg* grid = frame.VideoGrid();
  frame.ToggleFullScreen();
  ASSERT_EQ(grid->IsFullScreen(), 1);
  EXPECT_TRUE(grid->window()->isFullScreen() ||
              grid->window()->geometry() == grid->screen()->geometry())
      << "the grid sits in the full-screen host";
  QTest::keyClick(grid, Qt::Key_Escape);
  EXPECT_EQ(grid->IsFullScreen(), 0);
  EXPECT_EQ(grid->parentWidget(), frame.centralWidget());
  QTest::keyClick(&frame, Qt::Key_Escape); // outside full screen nothing happens
  EXPECT_EQ(grid->IsFullScreen(), 0);
}

// The shortcut bar's full-screen button after full screen was left with Esc: it shows its resting
// face, even when the pointer still stands where it clicked and the window system reports it
// there again as the full-screen window goes; a real move over it lights it as before.
// Pictures: full_screen_button_<step>.png.
TEST_F(MainFrameTest, TheFullScreenButtonRestsAfterEscLeavesFullScreen) {
  Skin::SetFolder(VZ_SKIN_DIR);
  const auto plainSkin = qScopeGuard([] { Skin::SetFolder(QString()); });
  Start();
  RecordingFrame& frame = *app.frame;
  CVideoMngDlg* grid = frame.VideoGrid();
  CPngButton* button = frame.ChildView()->Shortcuts().Button(CShortcutsDlg::IDC_FULL_WINDOW);
  ASSERT_TRUE(button && button->isVisible());
  const QPoint on = button->rect().center();
  const auto look = [&](const char* step) {
    const QImage shown = button->grab().toImage();
    EXPECT_TRUE(shown.save(
        QDir::current().absoluteFilePath(QString("full_screen_button_%1.png").arg(step))));
    return shown;
  };
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  QTest::mouseMove(button, on);
  ASSERT_TRUE(button->IsHover()) << "the pointer lights the button";
  const QImage lit = look("hover");
  QTest::mouseClick(button, Qt::LeftButton, {}, on);
  ASSERT_EQ(grid->IsFullScreen(), 1);
  QTest::keyClick(grid, Qt::Key_Escape);
  ASSERT_EQ(grid->IsFullScreen(), 0);
  QCoreApplication::processEvents();
  EXPECT_FALSE(button->IsHover());
  EXPECT_EQ(button->CurrentFrame(), 0);
  EXPECT_NE(look("after_esc"), lit);

  // The full-screen window's going hands the pointer back to the frame where it stood.
  QEnterEvent back(button->mapTo(&frame, on), button->mapTo(&frame, on), button->mapToGlobal(on));
  QCoreApplication::sendEvent(frame.windowHandle(), &back);
  QCoreApplication::processEvents();
  EXPECT_FALSE(button->IsHover()) << "no move, no visit";
  EXPECT_EQ(button->CurrentFrame(), 0);
  look("pointer_back");

  QTest::mouseMove(button, on + QPoint(3, 1));
  EXPECT_TRUE(button->IsHover()) << "a move over it lights it";
  EXPECT_EQ(look("moved"), lit);
  QTest::mouseMove(grid, grid->rect().center());
  EXPECT_FALSE(button->IsHover());
}

TEST_F(MainFrameTest, FileServiceAndStreamServersComeFromTheDatabase) {
  Start();
  RecordingFrame& frame = *app.frame;
  ASSERT_TRUE(ExecuteSql("insert into [FILESERVER](EnableServer,ListenPort) values(0,6000)"));
  ASSERT_TRUE(ExecuteSql("insert into [FILESERVER](EnableServer,ListenPort) values(1,6001)"));
  frame.LoadFileServerConfig();
  EXPECT_EQ(frame.m_bFileServerEnabled, 1);
  EXPECT_EQ(frame.m_nFileServerPort, 6001);
  ASSERT_TRUE(ExecuteSql("insert into [StreamSvrMng](SvrID,SvrName,SvrIP,svrPort,svrWebPort,"
                         "Channels) values(7,'vtdu','10.0.0.9',9000,8080,16)"));
  frame.LoadStreamServers();
  VtduInfo vtdu;
  ASSERT_EQ(VtduMgr::Instance().GetVtdu(7, vtdu), 0);
  EXPECT_EQ(vtdu.SvrIP, "10.0.0.9");
  EXPECT_EQ(vtdu.Channels, 16);
}

TEST_F(MainFrameTest, SpaceWhileLockedAsksToUnlockAndACancelDisablesTheWindow) {
  Start();
  RecordingFrame& frame = *app.frame;
  QTest::keyClick(&frame, Qt::Key_Space);
  EXPECT_EQ(frame.unlockQuestions, 0);
  app.m_bLocked = 1;
  QTest::keyClick(&frame, Qt::Key_Space);
  EXPECT_GE(frame.unlockQuestions, 1);
  EXPECT_FALSE(frame.isEnabled());
  EXPECT_EQ(app.m_bLocked, 1);
  frame.setEnabled(true);
  frame.unlockAnswer = IDOK;
  QTest::keyClick(&frame, Qt::Key_Space);
  EXPECT_EQ(app.m_bLocked, 0);
  EXPECT_TRUE(frame.isEnabled());
}

TEST_F(MainFrameTest, APingResultReachesTheOfflineCheckWhichRestsWithoutCameras) {
  Start();
  RecordingFrame& frame = *app.frame;
  EXPECT_FALSE(frame.OfflineCheck().Running()) << "nothing starts the ping thread";
  // A camera outside the cache is being pinged; the frame's result finds the cache without
  // cameras, and the check stops pinging.
  struct Outside : CDeviceBase {
    Outside() {
      m_data.GlobalID = 77;
      SetHostName("127.0.0.1");
    }
  } camera;
  frame.OfflineCheck().OnPingResult(0, {&camera}, 40, 100000, {});
  ASSERT_EQ(frame.OfflineCheck().PingHost(), "127.0.0.1");
  PostMessage(frame.GetSafeHwnd(), WM_PING_RESULT, 1, 0);
  EXPECT_SOON(!frame.OfflineCheck().PingActive());
  EXPECT_EQ(frame.OfflineCheck().PingHost(), "");
}

TEST_F(MainFrameTest, TheTrayIconShowsTheFrameAgain) {
  Start();
  RecordingFrame& frame = *app.frame;
  ASSERT_TRUE(frame.TrayIcon()); // exists even where the desktop has no notification area
  EXPECT_EQ(frame.TrayIcon()->toolTip(), "VornZUD");
  frame.showMinimized();
  EXPECT_EQ(SendMessage(frame.GetSafeHwnd(), WM_TRAY_NOTIFY, kTrayIconId, 515), 0);
  EXPECT_TRUE(frame.windowState() & Qt::WindowMaximized);
  EXPECT_FALSE(frame.windowState() & Qt::WindowMinimized);
}

TEST_F(MainFrameTest, TheLoggedInUserIsPublished) {
  Start();
  EXPECT_EQ(TreeContext().UserID.load(), app.UserID);
  ASSERT_TRUE(TreeContext().WriteLog);
  TreeContext().WriteLog("changed", 1, 10003);
  ASSERT_TRUE(TLogServer::Instance().Flush(30000));
  EXPECT_EQ(LogRows("DETAIL = 'changed' and LogSubType = 10003"), 1);
}

TEST_F(MainFrameTest, TheFrameGrowsUntilItsViewCoversTheScreenAndEscLeavesItsFullScreen) {
  Start();
  RecordingFrame& frame = *app.frame;
  frame.showNormal();
  const QRect largest = FullScreenState::CalcFullScreenRect(&frame, frame.ChildView());
  EXPECT_GE(largest.width(), frame.screen()->geometry().width());
  EXPECT_GE(largest.height(), frame.screen()->geometry().height());
  frame.resize(largest.size() + QSize(500, 500));
  EXPECT_EQ(frame.frameGeometry().size(), largest.size())
      << "the whole window, decoration and all, grows to the view covering the screen";
  frame.resize(1280, 800);
  EXPECT_EQ(frame.size(), QSize(1280, 800)) << "below it the frame is as large as it is made";

  FullScreenState& state = frame.FrameFullScreen();
  EXPECT_FALSE(state.IsFullScreen()) << "the frame never enters it itself";
  state.SetWindows(&frame, frame.ChildView());
  state.EnterFullScreen();
  ASSERT_TRUE(state.IsFullScreen());
  QTest::keyClick(&frame, Qt::Key_Escape);
  EXPECT_FALSE(state.IsFullScreen());
  EXPECT_EQ(frame.VideoGrid()->IsFullScreen(), 0);
}

TEST_F(MainFrameTest, TheFrameKeepsAtLeast1024By600) {
  Start();
  RecordingFrame& frame = *app.frame;
  frame.showNormal();
  frame.resize(800, 400);
  EXPECT_GE(frame.width(), kMainFrameMinWidth);
  EXPECT_GE(frame.height(), kMainFrameMinHeight);
}

// The tray menu is the owner-drawn menu of every context menu, 100 x 25 items, with Help holding
// About and the setup wizard; a chosen item is a command to the frame.
TEST_F(MainFrameTest, TheTrayMenuOffersShowExitAndHelpInOwnerDrawnItems) {
  Start();
  RecordingFrame& frame = *app.frame;
  frame.showMinimized();
  QStringList entries, helpEntries;
  std::vector<QSize> sizes;
  QImage picture;
  WhenShown<CMyMenu> menu([&](CMyMenu* m) {
    for (QAction* a : m->actions()) {
      entries << CMyMenu::ItemData(a)->text;
      sizes.push_back(m->actionGeometry(a).size());
    }
    if (auto* help = qobject_cast<CMyMenu*>(m->actions().value(2)->menu())) {
      for (QAction* a : help->actions())
        helpEntries << CMyMenu::ItemData(a)->text;
      EXPECT_EQ(help->ItemHeight(), kTrayMenuItemHeight);
      EXPECT_GE(help->ItemWidth(), kTrayMenuItemWidth);
    }
    EXPECT_EQ(m->size(), QSize(kTrayMenuItemWidth, 3 * kTrayMenuItemHeight));
    picture = m->grab().toImage();
    QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(m->actions()[0]).center());
  });
  SendMessage(frame.GetSafeHwnd(), WM_TRAY_NOTIFY, kTrayIconId, 516);
  ASSERT_TRUE(menu.ran);
  EXPECT_EQ(entries, QStringList({GetLanText(11183), GetLanText(11184), GetLanText(11223)}));
  EXPECT_EQ(helpEntries, QStringList({GetLanText(10002), GetLanText(11278)}));
  EXPECT_EQ(sizes, std::vector<QSize>(3, QSize(kTrayMenuItemWidth, kTrayMenuItemHeight)));
  EXPECT_TRUE(frame.windowState() & Qt::WindowMaximized) << "Show went to the frame";
  EXPECT_FALSE(frame.windowState() & Qt::WindowMinimized);
  SaveShot(picture, "tray_menu");
  // Painted in the menu colours: the dark background and the white text of the items.
  EXPECT_EQ(picture.pixelColor(picture.width() - 1, 0), ColorRefToQColor(MenuColor::Background));
  bool text = false;
  for (int x = 0; x < picture.width() && !text; ++x)
    for (int y = 0; y < kTrayMenuItemHeight && !text; ++y)
      text = qGray(picture.pixel(x, y)) > 200;
  EXPECT_TRUE(text);
  EXPECT_EQ(frame.OnCommand(ID_TRAY_SHOW + 1000), 1) << "not a command of the frame";
}

// The tray's "Setup wizard" adds and changes devices: without the device-management right it is
// refused, and no wizard opens.
TEST_F(MainFrameTest, TheTrayWizardNeedsTheDeviceManagementRight) {
  app.rights = 0x740;
  Start();
  app.messages.clear();
  WhenShown<QDialog> wizard([](QDialog* d) { d->reject(); });
  EXPECT_EQ(app.frame->OnCommand(ID_TRAY_SETUP_WIZARD), 0);
  EXPECT_EQ(app.messages, QStringList{GetLanText(10292) + ": " + GetLanText(10616)});
  EXPECT_FALSE(wizard.ran);
}

TEST_F(MainFrameTest, MapVideoWindowsAreFoundThroughTheFrame) {
  Start();
  RecordingFrame& frame = *app.frame;
  // The map panel's four windows come with the frame.
  ASSERT_TRUE(frame.m_MapVideoWnds.IsCreated());
  EXPECT_EQ(frame.m_MapVideoWnds.Window(3)->parentWidget(), frame.MapDlg());
  EXPECT_EQ(frame.FindFreeMapVideoWnd(), 0);
  for (int i = 0; i < TMapVideoWnds::kCount; ++i) {
    CMapVideoDlg* window = frame.m_MapVideoWnds.Window(i);
    window->VideoObject()->SetDeviceGuid(QString("guid%1").arg(i));
    window->SetInUse(TRUE);
  }
  EXPECT_EQ(frame.FindFreeMapVideoWnd(), -1);
  int index = -1;
  EXPECT_TRUE(TreeContext().FindMapVideoWnd("guid2", &index));
  EXPECT_EQ(index, 2);
  TreeContext().CloseMapVideoWnd(2);
  EXPECT_EQ(frame.FindFreeMapVideoWnd(), 2);
}

// The settings panel's user-manager and view-group buttons open the program's own dialogs.
TEST_F(MainFrameTest, TheSettingsPanelOpensTheRealUserManagerAndGroupDialogs) {
  Start();
  TSettingManagerDlg panel(app.frame);
  const auto opens = [&](const char* button, auto* page) {
    using Page = std::remove_pointer_t<decltype(page)>;
    bool seen = false;
    QTimer close;
    QObject::connect(&close, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w);
            dialog && dialog->isVisible() && dialog->findChild<Page*>()) {
          seen = dialog->findChild<Page*>()->isVisible();
          dialog->reject();
        }
    });
    close.start(0);
    panel.OnButtonClicked(button);
    return seen;
  };
  EXPECT_TRUE(opens("BTN_USER_MANAGER", static_cast<TUserManagerDlg*>(nullptr)));
  EXPECT_TRUE(opens("BTN_GROUP_CONFIG", static_cast<TGroupConfigDlg*>(nullptr)));
}
