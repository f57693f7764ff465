/*
 * Runs the main window: application-wide keys and the lock, background services, periodic work and
 * the end of the program. OnCreate installs the hooks through which other modules reach the frame,
 * builds the child view, starts the timers and starts the services last; the destructor stops the
 * workers and takes back the hooks that refer to this frame. WindowProc handles window, tray and
 * login messages and hands the rest to OnDeviceEvent. Closing by title bar, tray or restart
 * arrives at OnClose, which ends recordings, stores the logs and ends the process through a
 * replaceable function.
 */
#include "shell/MainFrame.h"

#include "devadmin/RemoteConfigDispatch.h"
#include "device/DeviceCache.h"
#include "device/IDevice.h"
#include "device/LinkNotices.h"
#include "device/LoginThreads.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "emap/DlgMapMng.h"
#include "emap/WindowScroller.h"
#include "events/ActionServer.h"
#include "events/AlarmLinkage.h"
#include "events/AlarmScheduleDlg.h"
#include "events/DiskServer.h"
#include "events/LinkagePlans.h"
#include "events/RecordServices.h"
#include "events/TimeScheduleDlg.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "foundation/XmlDom.h"
#include "liveview/GroupConfigDlg.h"
#include "liveview/LeftBottomViewDlg.h"
#include "liveview/LiveViewContext.h"
#include "liveview/VideoMngDlg.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Format.h"
#include "platform/ProgramRestart.h"
#include "platform/ThreadHandoff.h"
#include "servers/DlgFileServer.h"
#include "servers/DlgHttpServer.h"
#include "servers/StreamSvrMngDlg.h"
#include "servers/VtduMgr.h"
#include "shell/AppSettingsHost.h"
#include "shell/AppWizardHost.h"
#include "shell/ChildView.h"
#include "shell/DlgBottomTool.h"
#include "shell/DlgInfo.h"
#include "shell/ExitSoftDlg.h"
#include "shell/LocalDatabase.h"
#include "shell/LoginDlg.h"
#include "shell/ManagementPages.h"
#include "shell/QelDvrClientApp.h"
#include "shell/SplashWnd.h"
#include "shell/SystemConfig.h"
#include "users/ComMng.h"
#include "users/LogServer.h"
#include "users/RestartFlag.h"
#include "users/SerialService.h"
#include "users/SettingManagerDlg.h"
#include "users/UserManagerDlg.h"
#include "widgets/MyMenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <unistd.h>

namespace {

// A single bit of m_UserRights, tested with &. Without it OnCreate does not restore the saved
// preview.
constexpr int kLiveViewRight = 0x400;
constexpr UINT kMouseLeftDoubleClick = 515;
constexpr UINT kMouseRightDown = 516;

// Holds the function that ends the process, created on first use. The default is _exit, which runs
// no destructors of static objects and no atexit handlers, so anything worth keeping must be
// stored before it is called.
ProcessEnd& processEnd() {
  static ProcessEnd end = [](int code) { _exit(code); };
  return end;
}

QString DayText(const QDate& day) {
  return FormatText(u"%04d-%02d-%02d", day.year(), day.month(), day.day());
}

// The zero padding makes text order equal time order, on which OnIrcutTimer relies: "09:05" sorts
// before "10:00", whereas "9:05" would sort after it.
QString MinuteText(const QTime& time) {
  return FormatText(u"%02d:%02d", time.hour(), time.minute());
}

// Drawn in code, so window and tray have an icon without any image file.
QIcon FrameIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(QColor(69, 106, 187));
  QPainter painter(&pixmap);
  painter.setPen(Qt::white);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("VZ"));
  return QIcon(pixmap);
}

// The cast gives null both when no modal widget is active and when it is another kind of dialog.
bool IsLockDialogShown() {
  auto* dialog = qobject_cast<TExitSoftDlg*>(QApplication::activeModalWidget());
  return dialog && dialog->m_nMode == TExitSoftDlg::kModeLock;
}

} // namespace

// Returns the previous function, so that a caller can put it back afterwards.
ProcessEnd SetProcessEnd(ProcessEnd end) { return std::exchange(processEnd(), std::move(end)); }

// Decides from its arguments alone and changes nothing; OnKey collects the state and carries out
// the result. PassOn means that the focused widget gets the key as usual.
KeyAction DecideKeyAction(int qtKey, bool released, const KeyState& state) {
  switch (qtKey) {
  case Qt::Key_Space:
    // While a login dialog is open the space must reach it, for instance as part of a typed
    // password.
    return state.locked && !state.loginOpen ? KeyAction::Unlock : KeyAction::PassOn;
  case Qt::Key_Escape:
    // Full-screen video is judged before the full-screen frame, so with both active one Escape
    // leaves the video's mode and a second one the frame's.
    if (state.fullScreen)
      return KeyAction::LeaveFullScreen;
    return state.frameFullScreen && !released ? KeyAction::LeaveFrameFullScreen : KeyAction::PassOn;
  case Qt::Key_F5:
    // Acts on the release and not on the press, and not while the program is locked or the lock
    // dialog is showing.
    return released && !state.locked && !state.lockShown ? KeyAction::RemoteConfig
                                                         : KeyAction::PassOn;
  default: return KeyAction::PassOn;
  }
}

// The keyboard and mouse behaviour of the whole application, seen before any widget.
class CMainFrame::InputFilter : public QObject {
public:
  explicit InputFilter(CMainFrame* frame) : frame_(frame) {}

  // Installed on the application object, so it sees events before their receivers do. Apart from
  // keys that OnKey consumes, events are returned as unhandled and travel on.
  bool eventFilter(QObject* target, QEvent* event) override {
    HandoffAcquire(event); // messages posted by workers pass here before their receiver
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease)
      return OnKey(target, static_cast<QKeyEvent*>(event));
    if (type == QEvent::Resize && target == frame_->m_view)
      frame_->ApplySizeLimits(); // the view's place in the frame decides the largest size
    // A press on the title bar of a locked program asks for the password. The login flag prevents
    // a second dialog while one is open.
    if (type == QEvent::NonClientAreaMouseButtonPress && Locked() && !TheApp().m_bLoginDlgOpen)
      frame_->Unlock();
    return false;
  }

private:
  static bool Locked() { return TheApp().m_bLocked != 0; }

  // A key travels from the focus widget up to its window; it is judged once, at its first stop.
  static bool IsFirstReceiver(QObject* target) {
    // Key events also pass the filter on their way to objects that are not widgets, such as the
    // native window object; those stops do not count.
    if (!target->isWidgetType())
      return false;
    QWidget* focus = QApplication::focusWidget();
    // With no focus widget the window itself is the first stop.
    return focus ? target == focus : static_cast<QWidget*>(target)->isWindow();
  }

  bool OnKey(QObject* target, QKeyEvent* key) {
    // Repeats of a held key are passed on without being judged, so holding a key down acts once.
    if (!IsFirstReceiver(target) || key->isAutoRepeat())
      return false;
    KeyState state;
    state.locked = Locked();
    state.loginOpen = TheApp().m_bLoginDlgOpen != 0;
    state.fullScreen = frame_->m_grid && frame_->m_grid->IsFullScreen();
    state.lockShown = IsLockDialogShown();
    state.frameFullScreen = frame_->m_frameFullScreen.IsFullScreen() != 0;
    switch (DecideKeyAction(key->key(), key->type() == QEvent::KeyRelease, state)) {
    case KeyAction::Unlock: frame_->Unlock(); return true;
    case KeyAction::LeaveFullScreen:
      // A release that arrives while the video is still full screen is swallowed without effect;
      // toggling on it as well would undo or repeat the change made by a press.
      if (key->type() == QEvent::KeyPress)
        frame_->ToggleFullScreen();
      return true;
    case KeyAction::LeaveFrameFullScreen: frame_->m_frameFullScreen.LeaveFullScreen(); return true;
    case KeyAction::RemoteConfig:
      // Taken here: passed on, the parent would judge it again once a box moved the focus.
      frame_->RemoteConfigOfSelectedWindow(false);
      return true;
    case KeyAction::PassOn: return false;
    }
    return false;
  }

  CMainFrame* frame_;
};

namespace {

// The live view's entry points show a device's own setup in the configuration control of the
// main child view's device-management container.
QWidget* MainSetupControl() {
  // Null while there is no frame or no child view yet; callers pass the result on as it is.
  CMainFrame* frame = GetMainFrame();
  return frame && frame->ChildView() ? frame->ChildView()->DeviceMng().ConfigControl() : nullptr;
}

} // namespace

// Returns 0 when no preview window is selected. The preview flag merely tells the called function
// which entry point was used; F5 arrives here with false.
int CMainFrame::RemoteConfigOfSelectedWindow(bool preview) {
  CVideoPViewDlg* window = GetSelectedPreviewWnd();
  return window ? RemoteConfigOfShown(window->ShownChannel(),
                                      preview ? RemoteConfigEntry::Preview : RemoteConfigEntry::Key,
                                      MainSetupControl())
                : 0;
}

namespace {

// What the live view reads of the system configuration, and where it keeps the window count.
void InstallLiveViewContext() {
  // Plain values are copied once, at this call, while the functions read the configuration
  // whenever they are called. The functions look the frame up through GetMainFrame instead of
  // capturing it, because the destructor does not clear this context and a captured frame could be
  // gone.
  CQelDvrClientApp& app = TheApp();
  TLiveViewContext& live = LiveViewContext();
  live.PreviewWndSpliter = app.PreviewWndSpliter;
  live.PreWndSpType = app.PreWndSpType;
  live.PreviewWndSave = app.m_SysConfig.PreviewWndSave;
  live.DefaultOpenVideo = app.m_SysConfig.DefaultOpenVideo;
  live.ShowCaption = app.ShowCaption;
  live.ShowScale = app.m_SysConfig.ShowScale;
  live.ShowAlarmStatus = app.m_SysConfig.ShowAlarmStatus;
  live.ClearAlarmStatusTime = app.m_SysConfig.ClearAlarmStatusTime;
  live.SwitchTime = app.m_SysConfig.RecordConfig.SwitchTime;
  // The picture folder comes first, followed by the recording disks that are set; empty entries
  // are left out.
  live.RemoteControlRoots = [] {
    const SystemConfig& config = TheApp().m_SysConfig;
    QStringList roots{SettingsFolderPath(config.Picture)};
    for (const QString& disk : config.RecordConfig.Disk)
      if (!disk.isEmpty())
        roots << disk;
    return roots;
  };
  live.RemoteConfig = [](CDeviceBase* shown) {
    RemoteConfigOfShown(shown, RemoteConfigEntry::Preview, MainSetupControl());
  };
  // Updates the running value as well as the stored one, so that both agree without a restart.
  live.SaveSplitCount = [](int count) {
    TheApp().PreviewWndSpliter = count;
    SetSystemCfgText(QStringLiteral("PreviewWndSpliter"), QString::number(count));
    TheApp().m_bSaveConfigAtExit = 1;
  };
  live.SetLocalRecording = [](CDeviceBase* channel, int on) { SetLocalRecording(channel, on); };
  live.SuspendLocalRecording = [](CDeviceBase* channel) {
    SuspendRecording(channel, QString(), RecordStop::LinkLost);
  };
  live.StopRecordingAtClose = [](CDeviceBase* channel) {
    SetLocalRecording(channel, 0, RecordStop::WindowClosed);
  };
  live.RemoteRecordingDone = [](unsigned long id, int start, const QString& closed,
                                const QString& file,
                                int result) { OnRemoteRecording(id, start, closed, file, result); };
  live.TimedCapture = app.m_SysConfig.TimedCapture;
  live.LanguageIndex = app.m_nLanguage;
  live.PictureFolder = [] { return SettingsFolderPath(TheApp().m_SysConfig.Picture); };
  live.ShowSnapshot = [](const QString& file) {
    if (CMainFrame* frame = GetMainFrame(); frame && TheApp().m_SysConfig.ShowPicture != 0)
      frame->ShowSnapshotPreview(file);
  };
  live.StreamServer = [](unsigned id, QByteArray* address, int* port) {
    VtduInfo server;
    // GetVtdu reports success with 0. On failure the address and port of the caller stay
    // untouched.
    if (VtduMgr::Instance().GetVtdu(int(id), server) != 0)
      return false;
    *address = server.SvrIP;
    *port = server.svrPort;
    return true;
  };
  live.SaveShowScale = [](int toScale) {
    TheApp().m_SysConfig.ShowScale = toScale;
    SetSystemCfgText(QStringLiteral("ShowScale"), QString::number(toScale));
  };
  live.SaveShowCaption = [](int show) {
    TheApp().ShowCaption = show;
    SetSystemCfgText(QStringLiteral("ShowCaption"), QString::number(show));
  };
  live.ToggleFullScreen = [] {
    if (CMainFrame* frame = GetMainFrame())
      frame->ToggleFullScreen();
  };
  live.SetPreviewMode = [](int mode) { TheApp().PreviewMode = mode; };
}

} // namespace

CMainFrame::CMainFrame() {
  setWindowTitle(QString::fromUtf16(kProgramName));
  setObjectName(QStringLiteral("ZUD"));
  setMinimumSize(kMainFrameMinWidth, kMainFrameMinHeight);
  QPalette background = palette();
  background.setColor(QPalette::Window, QColor(69, 106, 187));
  setPalette(background);
  setAutoFillBackground(true);
  // Registered already here, so GetMainFrame finds the frame before OnCreate has run.
  RegisterMainFrame(this);
  // Lets the device cache end a channel's recordings without knowing the recording code; they are
  // closed with the cause Delete.
  TDeviceCache::SetRecordingCloser(
      [](CIDevice* channel) { CloseChannelRecordings(channel, RecordStop::Delete); });
  ForgetToldRecordingCauses();
  ForgetToldLinkLosses();
  // Both functions capture this frame, so the destructor replaces the owner with an empty one.
  SetTimingTaskOwner({[this] { return m_IrcutTask; },
                      [this](int enable, const QString& start, const QString& stop) {
                        return SaveTimingTask(enable, start, stop);
                      }});
}

// Takes down in order: first whatever works in the background, then the registrations and hooks
// that point here, finally the pending log rows. A confirmed close with the default process end
// does not come this way, because _exit runs no destructors.
CMainFrame::~CMainFrame() {
  // The global pointer is withdrawn before the object is destroyed, so nobody can reach a deleted
  // player through it.
  InstallAlarmSound(nullptr);
  m_alarmSound.reset();
  m_ircutWorker.Stop();
  // Their threads post to this window; left running they would outlive it and the message registry.
  TDiskServer::Instance().StopDiskSrvr();
  ActionServer::Instance().StopActionSrvr();
  SetTimingTaskOwner({});
  if (m_filter)
    qApp->removeEventFilter(m_filter.get());
  DetachMessages();
  // Each registration is cleared only if it still names this frame's object; one that has since
  // been replaced by another must survive.
  if (GetVideoMngDlg() == m_grid)
    RegisterVideoMngDlg<CVideoMngDlg>(nullptr);
  if (GetMainFrame() == this)
    RegisterMainFrame(nullptr);
  if (GetMainWindow() == GetSafeHwnd())
    RegisterMainWindow(HWND());
  // These hooks refer to the frame or its windows and would otherwise be called on a destroyed
  // object.
  TTreeContext& context = TreeContext();
  context.ShowInfo = nullptr;
  context.FindMapVideoWnd = nullptr;
  context.CloseMapVideoWnd = nullptr;
  g_closeForRestart = nullptr;
  TDiskServer::Instance().SetRecordingQuery(nullptr);
  TDeviceCache::SetRecordingCloser(nullptr);
  TTimeScheduleDlg::SetArmingList(nullptr);
  RegisterAdvancedPages({});
  SetSettingPanelDialogs({});
  AppSettingsHost().SetSerialSettingsDialog(nullptr);
  // The service itself is still alive here; the m_serial member is destroyed after this body has
  // finished.
  if (SerialService() == m_serial.get())
    RegisterSerialService(nullptr);
  // Gives alarm rows and operation log a limited wait each, up to kExitLogFlushMs, so a stuck
  // database cannot hold the exit for ever.
  FlushAlarmRows(kExitLogFlushMs);
  TLogServer::Instance().Flush(kExitLogFlushMs);
}

// Runs the call at once on the calling thread; the name is not used here.
void CMainFrame::CallService(const char*, const std::function<void()>& call) { call(); }

// The order matters: hooks come before the view that may use them, the view before the uses of
// m_grid and m_mapDlg, loaded plans before the timers that check them, and the services last, when
// the window they report to is complete.
int CMainFrame::OnCreate() {
  CQelDvrClientApp& app = TheApp();
  CSplashWnd::ShowSplashScreen(this);
  m_info = new CDlgInfo(this);
  // The guarded pointer turns null when the information window is deleted, so a late call does
  // nothing.
  TreeContext().ShowInfo = [info = QPointer<CDlgInfo>(m_info)](const QString& t, const QString& d) {
    if (info)
      info->ShowInfo(t, d);
  };
  TreeContext().FindMapVideoWnd = [this](const QString& guid, int* index) {
    return FindMapVideoWnd(guid, index);
  };
  TreeContext().CloseMapVideoWnd = [this](int index) { CloseMapVideoWnd(index); };
  // A restart takes the same way out as any other close, with OnClose skipping the question when
  // the restart flag is set.
  g_closeForRestart = [this] { OnClose(); };
  m_alarmLinkage = [this](const ALARM_EVENT& event) { RunAlarmLinkage(event); };
  RegisterAdvancedPages({[this](QWidget* parent) { return new TDlgFileServer(this, parent); },
                         [this](QWidget* parent) { return new TDlgHttpServer(this, parent); }});
  SettingPanelDialogs panelDialogs;
  panelDialogs.deviceManager = [](QWidget* owner) { RunDeviceManagerDialog(owner); };
  panelDialogs.recordPlan = [](QWidget* owner) { RunTimeScheduleDialog(owner); };
  panelDialogs.alarmPlan = [](QWidget* owner) { RunAlarmPlanDialog(owner); };
  panelDialogs.userManager = [](QWidget* owner) {
    RunPageDialog(owner, 10995, new TUserManagerDlg, QSize(1000, 600));
  };
  panelDialogs.groupConfig = [](QWidget* owner) {
    RunPageDialog(owner, 10764, new TGroupConfigDlg, QSize(1000, 600));
  };
  panelDialogs.streamServers = [](QWidget* owner) { TStreamSvrMngDlg(owner).DoModal(); };
  SetSettingPanelDialogs(std::move(panelDialogs));
  InstallScheduleArmingList();
  InstallLiveViewContext();
  m_serial = std::make_unique<TSerialService>();
  // The registry receives a plain pointer; m_serial remains the owner and must outlive the
  // registration.
  RegisterSerialService(m_serial.get());
  m_comMng = new CComMng(m_serial.get(), this);
  m_comMng->hide();
  AppSettingsHost().SetSerialSettingsDialog(m_comMng);
  if (app.m_SysConfig.ComPortOpen)
    m_comMng->OpenPort(false);
  // Sets m_view, m_grid and m_mapDlg, on which the filter and the lines below depend.
  CreateChildView();
  setWindowIcon(FrameIcon());
  m_filter = std::make_unique<InputFilter>(this);
  qApp->installEventFilter(m_filter.get());
  setProperty("VornDvrClient", 1);
  CreateTrayIcon();
  m_grid->ShowWindowToolbars(app.ShowCaption);
  RegisterMainWindow(GetSafeHwnd());
  CIDevice::SetRecordStreamMode(STREAM_MODE(app.m_SysConfig.RecordConfig.RecordStreamType));
  CallService("CMainFrame::LoadTimeSchedules", [] { LinkagePlans().LoadTimeSchedules(); });
  CallService("CMainFrame::LoadTriggers", [] { LinkagePlans().LoadTriggers(); });
  CallService("CMainFrame::LoadTimingTask", [this] { LoadTimingTask(); });
  // Must be set before the timers start. With an empty day the first tick would see a change of
  // day and restart all recordings.
  m_strRecordDay = DayText(Clock::instance().now().date());
  StartTimers();
  m_keyBoard.LoadShortKeys(Folders::ProgramPath(QStringLiteral("key")));
  // Posted and not called, so the preview is restored from the event loop after OnCreate has
  // returned. Both the user's right and the saved setting are required.
  if ((app.m_UserRights & kLiveViewRight) && app.m_SysConfig.PreviewWndSave)
    CallService("WM_AUTO_PREVIEW", [this] { PostMessage(m_grid->GetSafeHwnd(), WM_AUTO_PREVIEW); });
  CallService("WM_EMAP_INIT", [this] { PostMessage(m_mapDlg->GetSafeHwnd(), WM_EMAP_INIT); });
  QString loginText;
  COperationTable::Global().GetText(10001, loginText);
  CallService("TLogServer::WriteLog",
              [&] { TLogServer::Instance().WriteLog(loginText, 1, 10001); });
  // Kept ahead of StartServices, so this clean-up is done before devices begin to log in.
  CallService("CloseRecordFilesOfEndedRun", [] { CloseRecordFilesOfEndedRun(); });
  StartServices();
  return 0;
}

void CMainFrame::CreateChildView() {
  m_view = new TChildView(TheApp().PreviewWndSpliter, this);
  setCentralWidget(m_view);
  m_view->OnCreate();
  // Fetched after the view's own OnCreate. The frame keeps plain pointers to parts of the view and
  // does not delete them itself.
  m_grid = &m_view->VideoGrid();
  m_mapDlg = m_view->BottomTool().MapDlg();
  if (m_mapDlg)
    m_mapDlg->AttachMapVideoWnds(&m_MapVideoWnds);
  m_MapVideoWnds.SetLoginOpenQuery([] { return TheApp().m_bLoginDlgOpen != 0; });
  CWindowScroller::SetSpeedSource(&CurrentPtzSpeed);
}

// Asks in two steps: the cache lists the channels marked as recording, then each is asked whether
// it really records. The first that does settles the answer; without a cache the answer is 0.
int IsAnyDeviceRecording() {
  TDeviceCache* cache = GetDeviceCache();
  TDeviceCache::DeviceList channels;
  if (!cache || !cache->GetRecordingChannels(channels))
    return 0;
  // A record state that a late report left behind is no recording: the stream must be open.
  for (CDeviceBase* object : channels)
    if (const auto* channel = dynamic_cast<const CIDevice*>(object);
        channel && channel->IsRecording(0))
      return 1;
  return 0;
}

// The disk server's question, handed over in StartServices. It also counts channels in alarm
// recording, which the ordinary check may not find.
int IsAnyRecordingToMove() {
  if (IsAnyDeviceRecording())
    return 1;
  TDeviceCache* cache = GetDeviceCache();
  TDeviceCache::DeviceList alarms;
  return cache && cache->GetAlarmRecordingChannels(alarms) ? 1 : 0;
}

// Starts everything that works in the background. The results of the individual starts are not
// evaluated, so one service that fails does not keep the next from starting, and the function
// returns 1 regardless.
int CMainFrame::StartServices() {
  const HWND self = GetSafeHwnd();
  TLogServer& log = TLogServer::Instance();
  CallService("TLogServer::InitRecordPool", [&] { log.InitRecordPool(); });
  CallService("TLogServer::StartDiskSrvr", [&] { log.StartDiskSrvr(); });
  CallService("ActionServer::StartActionSrvr", [&] {
    ActionServer::Instance().SetMainWindow(self);
    ActionServer::Instance().StartActionSrvr(); // a failure is traced; alarms then queue up
  });
  CallService("AlarmSoundThreadProc", [this] {
    // The player is created once, and only if a factory for it has been set. Without one there is
    // no alarm sound, and the step passes without effect.
    if (!m_alarmSound && m_makeSoundPlayer) {
      m_alarmSound = std::make_unique<TAlarmSound>(m_makeSoundPlayer());
      InstallAlarmSound(m_alarmSound.get());
    }
    if (m_alarmSound)
      m_alarmSound->Start();
  });
  CallService("TDiskServer::StartDiskSrvr", [&] {
    // Window and recording query are set before the start, since the running service may need them
    // straight away.
    TDiskServer::Instance().SetMainWindow(self);
    TDiskServer::Instance().SetRecordingQuery(IsAnyRecordingToMove);
    TDiskServer::Instance().StartDiskSrvr();
  });
  CallService("CIDevice::InitalDeviceInterface", [&] { CIDevice::InitalDeviceInterface(self); });
  CallService("TDeviceCache::StartAutoLogin", [this] {
    if (TDeviceCache* cache = GetDeviceCache())
      cache->StartAutoLogin();
    // The held login threads begin once the window has shown, from the event loop.
    QTimer::singleShot(0, this, [] {
      if (TDeviceCache* cache = GetDeviceCache())
        cache->ReleaseLoginThreads();
    });
  });
  CallService("CMainFrame::LoadFileServerConfig", [this] { LoadFileServerConfig(); });
  CallService("CMainFrame::LoadStreamServers", [this] { LoadStreamServers(); });
  // The setting was read from the database just above, so the load has to come before this test.
  if (m_bFileServerEnabled)
    CallService("CMainFrame::StartFileServer", [this] { StartFileServer(); });
  CallService("CMainFrame::LoadHttpServerConfig", [this] { LoadHttpServerConfig(); });
  if (m_HttpServerConfig.EnableServer)
    CallService("CMainFrame::StartHttpServer", [this] { StartHttpServer(); });
  return 1;
}

// Intervals are in milliseconds. The IR-cut task compares whole minutes, and its tick of 30000
// looks twice a minute, so a window's first minute is not missed while the event loop runs freely.
void CMainFrame::StartTimers() {
  SetTimer(kTimerPurgeLogs, 30000);
  SetTimer(kTimerRecordDay, 1000);
  SetTimer(kTimerJoystick, 200);
  SetTimer(kTimerRecordSchedules, 2000);
  SetTimer(kTimerIrcut, 30000);
  SetTimer(kTimerAlarmRecords, 1000);
}

// A timer whose work is still running (behind a modal box) is not run again meanwhile.
void CMainFrame::OnTimer(UINT_PTR id) {
  // insert reports false when the id is still in the set, which means that an outer call for this
  // timer has not reached the erase below. Other timers carry on in the meantime.
  if (!m_busyTimers.insert(id).second)
    return;
  switch (id) {
  case kTimerPurgeLogs:
    CallService("CMainFrame::DeleteExpiredLogs", [this] { DeleteExpiredLogs(); });
    break;
  case kTimerRecordDay: OnRecordDayTimer(); break;
  case kTimerRecordSchedules:
    CallService("CheckRecordSchedules", [] { CheckRecordSchedules(); });
    break;
  case kTimerJoystick: OnJoystickTimer(); break;
  case kTimerIrcut: OnIrcutTimer(); break;
  case kTimerAlarmRecords:
    CallService("StopExpiredAlarmRecords", [] { StopExpiredAlarmRecords(); });
    break;
  default: break;
  }
  // Reached by each case through break; returning from inside the switch would leave the id in the
  // set and silence that timer for good.
  m_busyTimers.erase(id);
}

void CMainFrame::OnRecordDayTimer() {
  const QString today = DayText(Clock::instance().now().date());
  // The first tick after midnight differs from the stored day and restarts the recordings once.
  // The test is for inequality, so a clock set back to an earlier day does the same.
  if (today != m_strRecordDay) {
    CallService("RestartAllRecordings", [] { RestartAllRecordings(); });
    // Stored after the restart. A tick that arrives while the restart is still running is held off
    // by m_busyTimers, not by this value.
    m_strRecordDay = today;
  }
  CallService("CheckRecordFileLength", [] { CheckRecordFileLength(); });
}

// Capture attempts once a second until a joystick is there; then every tick polls it.
void CMainFrame::OnJoystickTimer() {
  CallService(m_joystick.JoystickId() == -1 ? "CMainFrame::CaptureJoystick"
                                            : "CMainFrame::ProcessJoystickInput",
              [this] { m_joystick.OnTimer(); });
}

// Starts one task inside the daily window and another outside it, at once on crossing and then
// again at intervals. With a window from 08:00 to 18:00, 07:59 is outside, 08:00 inside, 17:59
// inside and 18:00 outside.
void CMainFrame::OnIrcutTimer() {
  if (!m_IrcutTask.enabled)
    return;
  const QString now = MinuteText(Clock::instance().now().time());
  const bool inside = now >= MinuteText(m_IrcutTask.start) && now < MinuteText(m_IrcutTask.stop);
  // Each side has its own mark for "already started". Clearing the other side's mark makes the
  // next crossing start its task without waiting for the repeat time.
  bool& flag = inside ? m_ircutInside : m_ircutOutside;
  (inside ? m_ircutOutside : m_ircutInside) = false;
  const std::int64_t tick = Clock::instance().tickMs();
  // On the same side nothing happens until more than kIrcutRepeatMs has passed since the last
  // start. The monotone comparison uses ticks, not the time of day.
  if (flag && tick - m_ircutTick <= kIrcutRepeatMs)
    return;
  StartIrcutTask(inside ? 2 : 3);
  flag = true;
  m_ircutTick = tick;
}

// Hands the work to m_ircutWorker together with the window handle; WM_BUILD_IRCUT_LIST in
// WindowProc leads back to the same worker.
void CMainFrame::StartIrcutTask(int mode) {
  CallService(mode == 2 ? "CMainFrame::StartIrcutTask(2)" : "CMainFrame::StartIrcutTask(3)",
              [this, mode] { m_ircutWorker.StartIrcutTask(mode, GetSafeHwnd()); });
}

void CMainFrame::LoadTimingTask() {
  LoadTimingTaskFile(Folders::FindFile(QString::fromLatin1(kTimingTaskFile)), &m_IrcutTask);
}

int CMainFrame::SaveTimingTask(int enable, const QString& start, const QString& stop) {
  return SaveTimingTaskFile(Folders::ProgramPath(QString::fromLatin1(kTimingTaskFile)), enable,
                            start, stop, &m_IrcutTask);
}

// Deletes alarm and operation log rows older than their own number of days. The two tables are
// handled separately, so a failure in one does not stop the other.
void CMainFrame::DeleteExpiredLogs() {
  const SystemConfig& config = TheApp().m_SysConfig;
  const QDateTime now = Clock::instance().now();
  auto purge = [&](int days, const char16_t* statement, bool& failing) {
    // Zero or fewer days means that nothing is deleted from this table.
    if (days <= 0)
      return;
    // 30 days make 2592000 seconds. The product is formed in 64 bits, because a 32-bit int would
    // overflow from 24856 days on.
    const QDateTime cut = now.addSecs(-qint64(days) * 86400);
    QString error;
    const bool failed = !ExecuteSqlUnreported(
        FormatText(statement, cut.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))), {}, &error);
    // The timer repeats this every 30 seconds, so a lasting fault is reported the first time and
    // merely traced after that. A purge that succeeds resets the mark, and a later fault is
    // reported again.
    if (failed && !failing)
      ReportDbError(error);
    else if (failed)
      DebugTrace(u"Purge still failing: %s\n", error);
    failing = failed;
  };
  purge(config.AlarmLogSaved, u"delete from [Alarm] where AlarmTime < #%s#", m_purgeFailing[0]);
  purge(config.OperateLogSaved, u"delete FROM [Log] where OperationTime < #%s#", m_purgeFailing[1]);
}

// Without a row the server stays disabled with port 5000. If the table holds several rows, the
// last one read counts.
void CMainFrame::LoadFileServerConfig() {
  m_bFileServerEnabled = 0;
  m_nFileServerPort = 5000;
  db::Recordset rs = OpenRecordset(QStringLiteral("SELECT * FROM [FILESERVER]"));
  for (; !rs.IsEOF(); rs.MoveNext()) {
    m_bFileServerEnabled = VariantToInt(rs.Field("EnableServer"));
    m_nFileServerPort = VariantToInt(rs.Field("ListenPort"));
  }
}

int CMainFrame::StartFileServer() {
  return m_FileServer.StartService(static_cast<unsigned short>(m_nFileServerPort), nullptr);
}

int CMainFrame::StopFileServer() { return m_FileServer.StopService(); }

// Fills the list in which the live view's StreamServer function later looks up address and port by
// id.
void CMainFrame::LoadStreamServers() {
  db::Recordset rs =
      OpenRecordset(QStringLiteral("SELECT * FROM [StreamSvrMng] order by SvrID asc"));
  for (; !rs.IsEOF(); rs.MoveNext()) {
    VtduInfo info;
    info.SvrID = VariantToInt(rs.Field("SvrID"));
    info.SvrName = VtduText(VariantToString(rs.Field("SvrName")));
    info.SvrIP = VtduText(VariantToString(rs.Field("SvrIP")));
    info.svrPort = VariantToInt(rs.Field("svrPort"));
    info.svrWebPort = VariantToInt(rs.Field("svrWebPort"));
    info.Channels = VariantToInt(rs.Field("Channels"));
    VtduMgr::Instance().AddVtdu(info);
  }
}

// Unlike the file server's settings, the fields are not reset first, so without a row they keep
// the values they had.
void CMainFrame::LoadHttpServerConfig() {
  db::Recordset rs = OpenRecordset(QStringLiteral("SELECT * FROM [HTTPSERVER]"));
  for (; !rs.IsEOF(); rs.MoveNext()) {
    m_HttpServerConfig.EnableServer = VariantToInt(rs.Field("EnableServer"));
    m_HttpServerConfig.HttpSvrIP = VariantToString(rs.Field("HttpSvrIP"));
    m_HttpServerConfig.ListenPort = VariantToInt(rs.Field("ListenPort"));
    m_HttpServerConfig.HttpHomePath = VariantToString(rs.Field("HttpHomePath"));
  }
  // An empty path, whether stored that way or for want of a row, becomes the www folder in the
  // program directory.
  if (m_HttpServerConfig.HttpHomePath.isEmpty())
    m_HttpServerConfig.HttpHomePath = Folders::ProgramPath(QStringLiteral("www/"));
}

// A running server is left as it is and counts as success. To apply changed settings,
// StopHttpServer has to be called first.
int CMainFrame::StartHttpServer() {
  if (m_HttpServer)
    return TRUE;
  const std::shared_ptr<db::Connection> connection = AppConnection();
  // Without a database connection the start fails, and the last error text is left unchanged.
  if (!connection)
    return FALSE;
  HttpRequestHandler::Options options;
  // The service is given path and key of the database, not the frame's connection.
  options.databasePath = connection->Path();
  options.databaseKey = DatabasePassword();
  options.languageIndex = TheApp().m_nLanguage;
  auto service = std::make_unique<HttpService>(options);
  if (!service->Start(m_HttpServerConfig, Folders::ProgramDir())) {
    m_strHttpServerError = service->LastError();
    return FALSE;
  }
  m_strHttpServerError.clear();
  // Taken over only after a successful start, so a non-null m_HttpServer means a started server. A
  // failed one is destroyed on return, after its error text has been copied.
  m_HttpServer = std::move(service);
  return TRUE;
}

void CMainFrame::StopHttpServer() { m_HttpServer.reset(); }

QStringList CMainFrame::LocalAddresses() const { return TheApp().m_LocalIpList; }

QString CMainFrame::ProgramDir() const { return Folders::ProgramDir(); }

// The cases handled here return directly; any other message is treated as a device event.
LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_TITLE_DRAG_START:
    // The sender passes the grip point in the two parameters, and it stays fixed for the whole
    // drag.
    m_dragOffset = QPoint(int(wParam), int(lParam));
    m_dragging = true;
    return 0;
  case WM_TITLE_DRAG_MOVE:
    // Bit 1 of wParam tells that the left button is still down, so a missed button-up does not
    // leave the window stuck to the mouse. With the cursor at (500, 300) and an offset of (40, 10)
    // the window moves to (460, 290).
    if (m_dragging && (wParam & 1))
      move(QCursor::pos() - m_dragOffset);
    return 0;
  case WM_LBUTTONUP: m_dragging = false; return 0;
  case WM_SYSCOMMAND:
    if (wParam == SC_MINIMIZE)
      showMinimized();
    else if (wParam == SC_CLOSE)
      close(); // leaves full screen first
    return 0;
  // Goes through closeEvent, the same way as the system's close command.
  case WM_CLOSE: close(); return 0;
  case WM_BUILD_IRCUT_LIST: m_ircutWorker.BuildIrcutList(); return 0;
  case WM_STOP_ALARM_SOUND: StopAlarmSound(); return 0;
  case WM_SET_SPLIT_MODE:
    if (m_grid)
      m_grid->SetSplitMode(int(wParam), int(lParam));
    return 1;
  case WM_MAINFRAME_READY: SendMessage(GetSafeHwnd(), 2040); return 1;
  case WM_COMMAND: return OnCommand(UINT(wParam));
  case WM_TRAY_NOTIFY:
    // For the tray message, lParam carries the mouse message: a double click shows the window, a
    // right press opens the menu.
    if (UINT(lParam) == kMouseLeftDoubleClick)
      OnTrayShow();
    else if (UINT(lParam) == kMouseRightDown)
      ShowTrayMenu(QCursor::pos());
    return 0;
  case WM_DEVICE_LOGIN_OK:
  case WM_DEVICE_LOGIN_FAILED:
    return OnDeviceLoginResult(message, reinterpret_cast<CIDevice*>(lParam));
  case WM_CHANNEL_OPEN_OK:
  case WM_CHANNEL_OPEN_FAILED:
    return OnChannelOpenResult(message, reinterpret_cast<CIDevice*>(lParam), long(wParam));
  default: return OnDeviceEvent(message, wParam, lParam);
  }
}

void CMainFrame::CreateTrayIcon() {
  // Created even where no tray is available, because OnClose hides it without a null check.
  m_tray = std::make_unique<QSystemTrayIcon>(FrameIcon());
  m_tray->setToolTip(QString::fromUtf16(kProgramName));
  connect(m_tray.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick)
              OnTrayShow();
            else if (reason == QSystemTrayIcon::Context)
              ShowTrayMenu(QCursor::pos());
          });
  // A desktop without a notification area simply shows no icon.
  if (QSystemTrayIcon::isSystemTrayAvailable())
    m_tray->show();
}

// The menu entries receive pointers to the item data, so these locals must live until
// TrackPopupMenu has returned.
void CMainFrame::ShowTrayMenu(const QPoint& at) {
  MenuItemData show(GetLanText(11183), kMenuItemNormal), quit(GetLanText(11184), kMenuItemNormal),
      help(GetLanText(11223), kMenuItemNormal), about(GetLanText(10002), kMenuItemNormal),
      wizard(GetLanText(11278), kMenuItemNormal);
  CMyMenu menu(kTrayMenuItemWidth, kTrayMenuItemHeight, this);
  CMyMenu helpMenu(kTrayMenuItemWidth, kTrayMenuItemHeight, &menu);
  menu.AppendMenu(MF_OWNERDRAW, ID_TRAY_SHOW, &show);
  menu.AppendMenu(MF_OWNERDRAW, ID_TRAY_EXIT, &quit);
  menu.AppendMenu(MF_OWNERDRAW, 0, &help);
  // Attaches the submenu to the entry appended last, so it must directly follow the help entry.
  // That entry has id 0 because it opens a menu and sends no command.
  menu.actions().constLast()->setMenu(&helpMenu);
  helpMenu.AppendMenu(MF_OWNERDRAW, ID_APP_ABOUT, &about);
  helpMenu.AppendMenu(MF_OWNERDRAW, ID_TRAY_SETUP_WIZARD, &wizard);
  activateWindow();
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x(), at.y(), GetSafeHwnd());
}

// Returns 0 for the commands it knows and 1 for the rest.
LRESULT CMainFrame::OnCommand(UINT id) {
  switch (id) {
  case ID_TRAY_SHOW: OnTrayShow(); return 0;
  case ID_TRAY_EXIT: OnTrayExit(); return 0;
  case ID_APP_ABOUT: TheApp().OnAppAbout(); return 0;
  case ID_TRAY_SETUP_WIZARD: ShowSetupWizard(); return 0;
  default: return 1;
  }
}

void CMainFrame::OnTrayShow() {
  showMaximized();
  raise();
  activateWindow();
}

// Calls OnClose directly, so full-screen video is not left before the question as it is in
// closeEvent.
void CMainFrame::OnTrayExit() { OnClose(); }

BOOL CMainFrame::FindMapVideoWnd(const QString& guid, int* index) const {
  return m_MapVideoWnds.FindMapVideoWnd(guid, index);
}

void CMainFrame::CloseMapVideoWnd(int index) { m_MapVideoWnds.CloseMapVideoWnd(index); }

int CMainFrame::FindFreeMapVideoWnd() const { return m_MapVideoWnds.FindFreeMapVideoWnd(); }

int CMainFrame::PlayMapVideo(CDeviceBase* channel, BOOL play) {
  return m_MapVideoWnds.PlayMapVideo(channel, play);
}

// Hides the information window first, in either direction, so it does not linger over the changed
// layout.
void CMainFrame::ToggleFullScreen() {
  if (m_info)
    m_info->HideNow();
  if (m_grid->IsFullScreen()) {
    m_grid->SetFullScreen(0);
    return;
  }
  // The normal place must be saved before the switch; afterwards geometry would give the
  // full-screen one.
  m_grid->m_normalRect = m_grid->geometry();
  m_grid->SetFullScreen(1);
  update();
}

int CMainFrame::AskExit() {
  TExitSoftDlg dialog(this);
  dialog.m_nMode = TExitSoftDlg::kModeExit;
  dialog.m_strTitle = GetLanText(11184);
  return dialog.DoModal();
}

int CMainFrame::AskUnlock() {
  CLoginDlg dialog(this);
  // Must be set before DoModal, whose initialisation reads the mode to lock the user box.
  dialog.m_nMode = CLoginDlg::kModeUnlock;
  return dialog.DoModal();
}

// Blocks until the login dialog is closed. Anything but a successful login leaves the lock set and
// disables the frame.
void CMainFrame::Unlock() {
  if (AskUnlock() == IDOK)
    TheApp().m_bLocked = 0;
  else
    setEnabled(false);
}

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The size of the window decoration is dependable only once the window is shown, so the limits
  // are worked out again here.
  ApplySizeLimits();
}

// The maximum size in Qt excludes the window decoration, so this is subtracted. A full rectangle
// of 2000 x 1200 with a decoration of 16 x 39 allows 1984 x 1161.
void CMainFrame::ApplySizeLimits() {
  if (!m_view)
    return;
  const QSize decoration = frameGeometry().size() - size();
  const QRect full = FullScreenState::CalcFullScreenRect(this, m_view);
  // The least size holds where the screen is smaller than it.
  setMaximumSize((full.size() - decoration).expandedTo(minimumSize()));
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  event->ignore(); // the close ends the process, or nothing
  if (m_grid && m_grid->IsFullScreen())
    m_grid->SetFullScreen(0);
  OnClose();
}

// The close never returns to the caller once confirmed: the operation log gets a bounded time to
// store the exit entry, then the process ends without any exit work.
void CMainFrame::OnClose() {
  // m_askingExit covers the time while the question is open, when its event loop can deliver
  // another close; m_closing covers everything after the confirmation.
  if (m_closing || m_askingExit)
    return; // one exit question at a time
  // A restart in progress has been decided already, so it closes without asking.
  if (g_nRestartFlag.load() == 0) {
    m_askingExit = true;
    const int answer = AskExit();
    m_askingExit = false;
    if (answer != IDOK)
      return;
  }
  m_closing = true;
  // Every file that records ends here with its row, before the windows close.
  CallService("CloseAllRecordings", [] { CloseAllRecordings(RecordStop::Exit); });
  if (TheApp().PreviewMode == 1) {
    // The state is saved while the windows still exist; closing them first would leave nothing to
    // save.
    m_grid->SaveWindowState();
    CloseAllPreviewWnds();
  } else {
    StopAllPreview();
  }
  // Hidden explicitly, because the destructor that would remove the icon does not run when the
  // process ends with _exit.
  m_tray->hide();
  // Written before the flushes below, so that the exit entry itself is among the rows they wait
  // for.
  TLogServer::Instance().WriteLog(GetLanText(10643), 1, 10002);
  FlushAlarmRows(kExitLogFlushMs);
  TLogServer::Instance().Flush(kExitLogFlushMs);
  // exchange reads and clears the flag in one step, so the program is started again at most once,
  // and only after the logs have had their time.
  if (g_bStartAgainAtExit.exchange(false))
    StartProgramAgain();
  // The default does not return. If a replacement does, m_closing stays set and further close
  // requests are ignored.
  processEnd()(0);
}
