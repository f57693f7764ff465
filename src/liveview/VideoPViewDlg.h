#pragma once
// One preview window of the video grid: it shows one channel, whose device renders into the
// window's handle (VideoSurface). It opens and closes the channel under its lock, follows the
// connection result, shows status captions, a title strip with seven buttons and the bit-rate,
// and marks alarms with a blinking spot drawn into the frames by its draw callback.
//
// The draw callback runs on the adapter's thread and reads only the atomics below.

#include "device/TreeLinks.h"
#include "foundation/VornSync.h"
#include "liveview/GridRules.h"
#include "liveview/PreviewMouse.h"
#include "platform/TimerHost.h"
#include "platform/WindowMessages.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>

class CIDevice;
class CPngButton;
class CVideoMngDlg;
class QPainter;

class CVideoPViewDlg : public QWidget, public MessageTarget, public IPreviewWnd, private TimerHost {
  Q_OBJECT

public:
  static constexpr UINT IDD = 126;
  static constexpr int kTitleHeight = 14;
  // The title buttons from the right edge: close, snapshot, record, sound, talk, zoom out, in.
  static constexpr std::array<int, 7> kButtonIds = {1072, 1126, 1116, 1066, 1134, 16108, 1520};
  static constexpr UINT kCommandBitRate = 32907;
  // The window menu's stream commands: 32955 + the device's stream 0, 1 or 2.
  static constexpr UINT kCommandStream0 = 32955;
  static constexpr UINT_PTR kTimerBitRate = 121;
  static constexpr UINT_PTR kTimerAlarm = 125;
  static constexpr UINT_PTR kTimerCapture = 124;
  // Scrolls a title wider than its room; nothing starts it.
  static constexpr UINT_PTR kTimerTitleScroll = 123;
  // The hidden title statics and the transfer-stream client's surface.
  static constexpr int kTitleStaticIds[] = {1001, 1004};
  static constexpr int kTransferStaticId = 16104;
  // Stops the camera's zoom a while after the last wheel notch in the camera zoom mode.
  static constexpr UINT_PTR kTimerZoomStop = 112;
  static constexpr int kZoomStopMs = 900;
  // To the window from the device's worker: the sound or talk asked for (wParam the request)
  // was refused.
  static constexpr UINT kRefusedSound = 2062;
  static constexpr UINT kRefusedTalk = 2063;
  // To the window from the transfer-stream client: a picture it took is written, or could not be.
  static constexpr UINT kTransferSnapshotDone = 2093;
  static constexpr UINT kTransferSnapshotFailed = 2095;

  CVideoPViewDlg(int index, QWidget* parent = nullptr);
  ~CVideoPViewDlg() override;

  int Index() const { return m_index; }
  QString Title() const { return m_title; }
  // The title as the strip shows it in its room now: shortened to a form that still tells the
  // window apart (Title() is the whole text).
  QString ShownTitle() const;
  QString RightText() const { return m_rightText; }
  QString Caption() const { return m_caption; }
  int State() const { return m_state; }
  int DisplayStream() const { return m_displayStream; }
  bool IsPlaying() const { return m_playing.load() != 0; }
  int IsMaximized() const { return m_maximized; }
  int SoundOn() const { return m_sound; }
  int TalkOn() const { return m_talk; }
  int AlarmOn() const { return m_alarm.load(); }
  int AlarmCountdown() const { return m_alarmCountdown; }
  int TitleStripShown() const { return m_titleStrip; }
  int BitRateShown() const { return m_bitRate; }
  // 0 all title buttons disabled, 1 only close, 2 all.
  int ButtonState() const { return m_buttonState; }
  CPngButton* Button(int id) const;
  int HoverZone() const { return m_hoverZone; }
  int ZoomLevel() const { return m_zoomLevel; }
  // 1 the digital zoom (at start and after every close), 0 the camera's zoom and area zoom.
  int ZoomMode() const { return m_zoomMode; }
  ZOOM_RECT ZoomRect() const { return m_zoom; }
  // The window's context menu at a screen point (the right button's release).
  void ShowContextMenu(QPoint screen);
  // The camera's area zoom request (a GET of the path with the device's login on its HTTP port):
  // 1 when it went out, whatever the answer. It blocks, so the window runs it on a worker.
  static int SendAreaZoom(const QByteArray& host, int port, const QByteArray& user,
                          const QByteArray& password, const QByteArray& path);
  // How many area zoom requests are under way (tests wait for them).
  static int AreaZoomsPending();
  // Plays the device's stream 0, 1 or 2 and keeps the choice in the channel's row.
  void ChooseStream(int stream);
  // The live-view toolbar's frame-restore level (0..6) for this window, while it plays.
  void SetRestoreFrameLevel(int level);
  int RestoreFrameLevel() const { return m_restoreLevel; }
  // The digital zoom at a level (0 the whole picture) around the mouse.
  void SetZoomLevel(int level);
  // The same around a point of the window (the wheel's).
  void SetZoomLevel(int level, QPoint at);
  QWidget* Surface() const { return m_surface; }
  QRect CellRect() const { return m_cellRect; }
  void SetCellRect(const QRect& cell) { m_cellRect = cell; }

  CDeviceBase* ShownChannel() const override { return m_channel.load(); }
  // 1 when the channel shows at once (its device plays it), else what StartLiveView gave; 0
  // without the live-view right.
  BOOL OpenChannel(CDeviceBase* channel) override;
  // CloseChannel with its result: 1 when a channel was closed, 0 when the device would not stop
  // it (the window then stays as it was).
  int CloseShownChannel();
  void CloseChannel() override { CloseShownChannel(); }
  // Held while the channel is opened or closed.
  CVORNCriticalSection& WindowLock() { return m_lock; }
  // Stops the channel here without the lock, when it moves to another window.
  void DetachChannel();
  void UpdateConnectState(CDeviceBase* channel, int connected);
  void UpdateTitle() override;
  void SetWndIndex(int indexOnly, int index);
  void RemoveDrawCallback();
  // stream: 1 main, 0 sub.
  void ApplyDisplayStream(int stream);
  void SetStatus(int code, int on);
  // The record mark that SetStatus(6, ...) sets.
  int IsLocalRecording() const { return m_localRecording; }
  void SetAlarmState(int on);
  void ShowTitleStrip(int show);
  // 0 and no change when the window does not play (sound) or has no channel (talk). The device
  // is asked on its worker; a refusal unchecks the button and leaves the grid's window later.
  int SetSound(int on);
  int SetTalk(int on);
  // The record button (fromRecordAll 0) or record all (1); 0 for a channel with a record schedule,
  // which keeps control of the recording.
  int ToggleLocalRecording(int fromRecordAll);
  // Starts (1) or stops (0) the recording as record all decided it.
  void RecordByRecordAll(int start);
  // The shortcut bar follows the grid's selected window.
  void UpdateToolbarState();
  void ToggleTimedCapture();
  int TimedCaptureOn() const { return m_timedCapture; }
  void ToggleBitRate();
  void ToggleMaximize();
  // The area-zoom rubber band being dragged, in the video surface's client coordinates (empty:
  // none); the draw callback scales it to the frame.
  void SetRubberBand(const QRect& band);
  QRect RubberBand() const;

  // The transfer-stream client (nothing of the system starts it): plays the channel through the
  // stream server of its device (GetVtduID), or straight from the device without one. 1 when
  // the client took it up, 0 without a channel or for a server the registry lacks.
  int StartTransferStream();
  // Ends the client when it runs (CloseChannel does).
  void StopTransferStream();
  // The same, and the video surface back where a channel is set; nothing calls it.
  void StopTransferStreamShowingVideo();
  int TransferPlaying() const { return m_transferPlaying; }
  int TransferHandle() const { return m_transferHandle; }
  // The 3 x 3 sector of the picture below the title strip under a point (0..8), or -1; nothing
  // calls it.
  int HitTestSector(QPoint at) const;
  // Makes a cursor resource the window's cursor, optionally repainting; nothing calls it.
  void LoadWindowCursor(int resource, bool repaint);

  // Given to the devices with SetDrawCB; user is the channel's GlobalID.
  static void DrawCallback(QPainter* painter, int width, int height, unsigned long user);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void OnTimer(UINT_PTR id) override;

private:
  friend class PreviewSurface;
  CVideoMngDlg* Grid() const;
  CIDevice* Parent() const;
  long Number() const;
  void PaintSurface(QPainter& painter, const QRect& area);
  // Where the strip writes the title.
  QRect TitleRect() const;
  void PaintStatePlate(QPainter& painter, const QRect& area, bool overFrame);
  // Tells the devices the size and scaling the surface shows the frames at.
  void PublishShownSize();
  // A surface of its own for the window's handle, with no picture yet.
  void ResetSurface();
  void DrawOnFrame(QPainter& painter, int width, int height);
  // The frame of a channel whose window is gone: only the trace of the index it names.
  static void TraceLostDrawTarget(unsigned long user);
  void ScrollTitle();
  // The client's callback, on its thread: posts to the window whose handle user carries.
  static void TransferCallback(int handle, int event, long value, void* user);
  void OnTransferConnected(int handle);
  void OnTransferSnapshot(bool written);
  void LayoutChildren();
  void SetButtonState(int state);
  void SetEmptyTitle();
  // Every change of the channel shown goes through here, so that the draw callback finds it.
  void SetShownChannel(CDeviceBase* channel);
  // Another window of the grid that shows the channel, and plays it when asked.
  CVideoPViewDlg* OtherWindowShowing(const CDeviceBase* channel, bool playing) const;
  // The channel names one window as its own, the one every report of its link reaches: a window
  // that lets the channel go hands that to another window still playing it, so the report of a
  // loss finds the window whose stream stopped.
  void LeaveWndIndex(CDeviceBase* channel);
  void RegisterDrawCallback();
  void OnButton(int id);
  void CloseFlags(CIDevice* parent, long number);
  static ZOOM_RECT WholePicture(CIDevice* parent, int stream);
  // The zoom rectangle, truncated to whole pixels, to the device.
  void SendZoomRect(CIDevice* parent);
  // Hands a sound or talk call to the parent's worker; a refused switch-on comes back as refused.
  void AskDevice(UINT refused, int on, std::function<int()> call);
  void OnAudioRefused(UINT refused, unsigned asked);
  bool CameraZoomByWheel(int delta);
  void StopCameraZoom();
  // The area zoom's drag in the camera zoom mode; true while it takes the mouse.
  bool AreaZoomPress(QPoint at);
  bool AreaZoomMove(QPoint at);
  bool AreaZoomRelease(QPoint at);
  void PanZoomedPicture(QPoint at);
  // The channel's node in the main device tree becomes its selection and takes the focus.
  void SelectChannelNode();
  void OnCommand(UINT id);

  int m_index;
  std::atomic<CDeviceBase*> m_channel{nullptr};
  std::atomic<int> m_playing{0};
  int m_sound = 0;
  int m_talk = 0;
  // Sound and talk requests so far; a refusal names its own.
  unsigned m_soundCalls = 0;
  unsigned m_talkCalls = 0;
  std::atomic<int> m_localRecording{0};
  int m_state = 0;
  int m_displayStream = 1;
  std::atomic<int> m_alarm{0};
  std::atomic<int> m_blink{0};
  int m_alarmCountdown = 0;
  int m_maximized = 0;
  int m_titleStrip = 1;
  int m_bitRate = 0;
  int m_timedCapture = 0;
  int m_captureRefused = 0; // the timed capture has told that the channel is not connected
  long long m_lastCaptureMs = 0;
  int m_restoreLevel = 3;
  int m_zoomLevel = 0;
  int m_buttonState = 0;
  int m_hoverZone = -1; // the picture's edge under the mouse (PreviewMouse.h)
  int m_ptzMoving = 0;  // a zone click moves the camera until the button is released
  int m_zoomMode = 1;
  int m_zoomStopTimer = 0;
  int m_leftDown = 0;
  int m_dragging = 0;    // a left press on the picture may end over another window: a swap
  int m_areaDrag = 0;    // the area zoom's band follows the mouse
  int m_displayFlag = 0; // toggled by its command and read by nothing
  QPoint m_lastPoint;
  QPoint m_bandStart, m_bandEnd; // surface client coordinates
  ZOOM_RECT m_zoom;              // the part of the picture shown, picture pixels
  QRect m_cellRect;
  QString m_title;
  QString m_fullTitle;
  std::vector<TITLE_FORM> m_titleForms; // m_title's forms, longest first
  QString m_rightText;
  QString m_caption;
  CVORNCriticalSection m_lock;
  mutable std::mutex m_bandMutex; // the draw callback reads the band
  QRect m_rubberBand;
  QSize m_bandSpace; // the surface size the band was drawn over
  QWidget* m_surface = nullptr;
  QWidget* m_transferSurface = nullptr; // static 16104
  int m_transferHandle = 0;
  int m_transferPlaying = 0;
  int m_savedTitleStrip = 0; // the title strip was shown when the client began to play
  QString m_transferCapture; // the file of the client's last snapshot
  std::array<CPngButton*, 7> m_buttons{};
};
