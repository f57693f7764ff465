#pragma once
// CMainFrame: the program's one main window, titled "VornZUD". Its creation (OnCreate) builds the
// user interface, the tray icon and the key filter, loads the tables, starts the timers and then
// every background service (StartServices). Closing asks for the password, stops the live video,
// stores the exit entry of the operation log and ends the process at once.
//
// Every service and every piece of timer work is reached through CallService, so a test sees the
// order of the calls and may stand in for them. Timers run on the process clock.

#include "devadmin/IrcutTaskWorker.h"
#include "devadmin/TimingTask.h"
#include "emap/MapVideoWnds.h"
#include "events/AlarmEvent.h"
#include "events/AlarmSound.h"
#include "events/OfflineCheck.h"
#include "liveview/JoystickControl.h"
#include "liveview/KeyBoard.h"
#include "liveview/LiveViewMessages.h"
#include "liveview/Preview.h"
#include "platform/TimerHost.h"
#include "platform/WindowMessages.h"
#include "servers/FenqFileServer.h"
#include "servers/HttpServerConfig.h"
#include "servers/HttpService.h"
#include "servers/ServerSettingsHost.h"
#include "widgets/FullScreenState.h"

#include <QMainWindow>
#include <QPointer>
#include <QTime>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class CDlgInfo;
class CIDevice;
class CDeviceBase;
class CDlgMapMng;
class CVideoMngDlg;
class QSystemTrayIcon;
class TChildView;

inline constexpr UINT WM_TRAY_NOTIFY = 2025;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_CLOSE = 0xF060;
// From the title bar: a move over it (wParam bit 0: left button down) and a left press (the
// cursor's x and y in the title bar).
inline constexpr UINT WM_TITLE_DRAG_MOVE = 2026;
inline constexpr UINT WM_TITLE_DRAG_START = 2027;
inline constexpr UINT kTrayIconId = 120;
inline constexpr UINT ID_TRAY_SHOW = 32938;
inline constexpr UINT ID_TRAY_EXIT = 57665;
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr UINT ID_TRAY_SETUP_WIZARD = 32939;
// The tray menu's items, as every context menu's.
inline constexpr int kTrayMenuItemWidth = 100;
inline constexpr int kTrayMenuItemHeight = 25;
inline constexpr int kMainFrameMinWidth = 1024;
inline constexpr int kMainFrameMinHeight = 600;
// How long the close waits for the operation log to store the exit entry.
inline constexpr int kExitLogFlushMs = 5000;

// How the process ends after the close; tests replace it. Returns the previous one.
using ProcessEnd = std::function<void(int exitCode)>;
ProcessEnd SetProcessEnd(ProcessEnd end);

class CComMng;
class TSerialService;

class CMainFrame : public QMainWindow,
                   public MessageTarget,
                   public TimerHost,
                   public IServerSettingsHost {
public:
  enum TimerId : UINT_PTR {
    kTimerPurgeLogs = 107,
    kTimerRecordDay = 108,
    kTimerRecordSchedules = 110,
    kTimerJoystick = 111,
    kTimerIrcut = 113,
    kTimerAlarmRecords = 114,
  };
  static constexpr int kIrcutRepeatMs = 300000;

  CMainFrame();
  ~CMainFrame() override;

  // The creation sequence; 0 when the frame stands, -1 when it could not be built.
  int OnCreate();
  // Starts the background services in their fixed order; returns 1.
  int StartServices();
  void StartTimers();
  void OnTimer(UINT_PTR id) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Remote configuration of the device whose channel the selected preview window plays, from the
  // preview window's menu (preview) or the F5 key (key); 1 when a window opened.
  int RemoteConfigOfSelectedWindow(bool preview);
  // The login threads' results (lParam of their messages is the device): a login sets the
  // device's icons online and reconnects its windows, a failed one sets them offline; a channel
  // open tells the windows of the device's channels whether they connected.
  LRESULT OnDeviceLoginResult(UINT message, CIDevice* device);
  // channel: the number the open was for; 0 for all of the device's channels.
  LRESULT OnChannelOpenResult(UINT message, CIDevice* device, long channel);
  void ShowLinkState(CIDevice* device, int state);
  // WM_PING_RESULT of the off-line check, whose thread nothing starts.
  void OnPingResult(int reachable);
  // The off-line check's thread: pings one camera after the other until the check stops.
  static unsigned PingThreadProc(CMainFrame* frame);
  COfflineCheck& OfflineCheck() { return m_offlineCheck; }
  void KeepSelectionIfReopened(CIDevice* channel, bool linked, const std::function<void()>& change);
  // Devices that logged in while the setup wizard was open open their video once it closed.
  void OpenVideoHeldByWizard();

  // The device events of the adapters' callback, the disk server's and the settings' messages
  // (MainFrameDeviceEvents.cpp). The link states take the GlobalID the event names.
  LRESULT OnDeviceEvent(UINT message, WPARAM wParam, LPARAM lParam);
  void OnDeviceLinkOk(unsigned long id);
  void OnDeviceLinkConnecting(unsigned long id);
  void OnDeviceLinkReconnect(unsigned long id);
  // A device whose link is lost for good: offline, its windows show the state, its login thread
  // logs it in again, and WM_DEVICE_LOGIN_OK then reopens its windows.
  LRESULT OnDeviceLinkFailed(unsigned long id);
  void ReopenChannelWindow(unsigned long id);
  void OnSnapshotDone(unsigned long id, const char* file);
  // Shows the picture file, when it exists, in the one snapshot preview window (created at the
  // first picture, and again after the operator closed it).
  void ShowSnapshotPreview(const QString& file);
  CPreview* SnapshotPreview() const { return m_snapshotPreview; }
  void OnSnapshotFailed(unsigned long id);
  void OnRecordModeChanged();
  // No disk has room: every recording stops, and goes on by itself once its disk has room.
  void StopAllRecordings();
  // An alarm message becomes one event per channel, queued to the action server; 0 when the
  // channel walk ended early.
  LRESULT OnAlarmMessage(UINT message, unsigned long id);
  // Where each event the action server accepted goes: the alarm linkage (set by OnCreate); none:
  // only traced.
  std::function<void(const ALARM_EVENT& event)> m_alarmLinkage;
  void RunAlarmLinkage(const ALARM_EVENT& event);
  // The alarm sound's player, made when the services start; tests put a fake in its place.
  std::function<std::unique_ptr<ISoundPlayer>()> m_makeSoundPlayer = MakeSystemSoundPlayer;

  // Deletes Alarm and Log rows older than the days the configuration keeps them. A statement that
  // starts failing shows the database error box once; while it keeps failing it is only traced.
  void DeleteExpiredLogs();
  void LoadFileServerConfig();
  int StartFileServer() override;
  int StopFileServer() override;
  void LoadStreamServers();
  // The HTTPSERVER row; an empty home folder stands for "www/" of the program folder.
  void LoadHttpServerConfig();
  // TRUE when the service runs; a running service keeps the settings it was started with. Why it
  // could not start is traced and kept in m_strHttpServerError.
  int StartHttpServer() override;
  void StopHttpServer() override;

  // IServerSettingsHost: the settings pages of the advanced dialog change these.
  int& FileServerEnabled() override { return m_bFileServerEnabled; }
  int& FileServerPort() override { return m_nFileServerPort; }
  QString FileServerError() const override { return m_FileServer.LastError(); }
  HttpServerConfig& HttpConfig() override { return m_HttpServerConfig; }
  QString HttpServerError() const override { return m_strHttpServerError; }
  QStringList LocalAddresses() const override;
  QString ProgramDir() const override;
  // TaskConfig.xml of the program folder: the IR-cut window.
  void LoadTimingTask();
  // Writes the task's settings into its file and takes them; 1 when the file was updated.
  int SaveTimingTask(int enable, const QString& start, const QString& stop);
  void StartIrcutTask(int mode);
  CIrcutTaskWorker& IrcutWorker() { return m_ircutWorker; }

  // The four map video windows: the one showing an object, closing one, the first free one
  // (-1 when all four are busy).
  BOOL FindMapVideoWnd(const QString& guid, int* index) const;
  void CloseMapVideoWnd(int index);
  int FindFreeMapVideoWnd() const;
  int PlayMapVideo(CDeviceBase* channel, BOOL play);
  TMapVideoWnds m_MapVideoWnds;

  void ToggleFullScreen();
  void OnTrayShow();
  void OnTrayExit();
  // A menu command sent to the frame (the tray menu's); 1 when the frame has none of that id.
  LRESULT OnCommand(UINT id);
  void OnClose();

  TChildView* ChildView() const { return m_view; }
  // The frame's own full-screen record: it bounds the frame's size and Esc leaves it. The frame
  // never enters it itself, so it stays windowed unless someone gives it the windows.
  FullScreenState& FrameFullScreen() { return m_frameFullScreen; }
  CVideoMngDlg* VideoGrid() const { return m_grid; }
  bool IsDragging() const { return m_dragging; }
  CDlgMapMng* MapDlg() const { return m_mapDlg; }
  CDlgInfo* InfoDlg() const { return m_info; }
  QSystemTrayIcon* TrayIcon() const { return m_tray.get(); }
  TSerialService* Serial() const { return m_serial.get(); }
  CComMng* SerialSettings() const { return m_comMng; }

  int m_bFileServerEnabled = 0;
  int m_nFileServerPort = 5000;
  CFenqFileServer m_FileServer;
  HttpServerConfig m_HttpServerConfig;
  std::unique_ptr<HttpService> m_HttpServer; // null while the service does not run
  QString m_strHttpServerError;
  std::unique_ptr<TSerialService> m_serial; // the serial pass-through, configured by m_comMng
  CComMng* m_comMng = nullptr;
  IrcutTask m_IrcutTask;
  QString m_strRecordDay;
  // The joystick that steers the selected window's camera, polled by timer 111.
  CJoystickControl m_joystick{MakeLinuxJoystick()};
  // The shortcut keys of the file "key", read once at the start; nothing binds them yet.
  TKeyBoard m_keyBoard;
  // GlobalIDs of the devices whose video waits for the setup wizard to close.
  std::vector<unsigned long> m_videoAfterWizard;
  // GlobalIDs of the channels whose windows connect again after a lost link.
  std::set<unsigned long> m_reopened;

protected:
  // Runs one service, timer work or post of the frame, named as the system names it.
  virtual void CallService(const char* name, const std::function<void()>& call);
  // The exit dialog; IDOK lets the close go on.
  virtual int AskExit();
  // The unlock dialog of the key and mouse filter; IDOK clears the lock.
  virtual int AskUnlock();

  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  class InputFilter;
  // The largest size: the one at which the child view would cover the screen.
  void ApplySizeLimits();
  std::unique_ptr<TAlarmSound> m_alarmSound;
  void CreateChildView();
  void CreateTrayIcon();
  void ShowTrayMenu(const QPoint& at);
  void OnRecordDayTimer();
  void OnJoystickTimer();
  void OnIrcutTimer();
  void Unlock();

  TChildView* m_view = nullptr;
  CVideoMngDlg* m_grid = nullptr;
  bool m_dragging = false;
  QPoint m_dragOffset;
  CDlgMapMng* m_mapDlg = nullptr;
  CDlgInfo* m_info = nullptr;
  QPointer<CPreview> m_snapshotPreview;
  std::unique_ptr<QSystemTrayIcon> m_tray;
  std::unique_ptr<InputFilter> m_filter;
  std::set<UINT_PTR> m_busyTimers;
  bool m_purgeFailing[2] = {}; // the Alarm and the Log statement failed at their last run
  bool m_ircutInside = false;
  bool m_ircutOutside = false;
  std::int64_t m_ircutTick = 0;
  CIrcutTaskWorker m_ircutWorker;
  bool m_closing = false;
  bool m_askingExit = false;
  FullScreenState m_frameFullScreen;
  COfflineCheck m_offlineCheck{GetSafeHwnd()};

  friend class InputFilter;
};

// 1 when a channel that the device cache lists as recording has its record stream open (asked on
// sub-stream 0), else 0. The disk server asks it before it switches disks.
int IsAnyDeviceRecording();
// 1 while a disk switch has something to move: a normal recording as above, or an alarm
// recording (which IsAnyDeviceRecording does not see). The disk server's query.
int IsAnyRecordingToMove();

// What the key filter does with a key.
enum class KeyAction { PassOn, Unlock, LeaveFullScreen, LeaveFrameFullScreen, RemoteConfig };
struct KeyState {
  bool locked = false;          // the application's lock flag is set
  bool loginOpen = false;       // a login dialog is shown
  bool fullScreen = false;      // the video grid covers the screen
  bool lockShown = false;       // the lock dialog covers the program
  bool frameFullScreen = false; // the frame's own full-screen record is set
};
// Space opens the unlock dialog while locked; Esc leaves the grid's full screen, else (pressed)
// the frame's own; F5 released opens the remote configuration of the selected window's device,
// never while locked.
KeyAction DecideKeyAction(int qtKey, bool released, const KeyState& state);
