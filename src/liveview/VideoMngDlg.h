#pragma once
// The video grid: 36 preview windows, of which the current layout shows the first cells, one of
// them selected. It opens devices and channels on request (WM_OPEN_DEVICE_VIDEO, a dropped tree
// node), keeps talk and sound to one window at a time, swaps and maximises windows, moves into a
// full-screen host, and keeps the channels shown at exit in table WndMng for the next start.

#include "device/TreeLinks.h"
#include "liveview/FullScreenDlg.h"
#include "liveview/GridRules.h"
#include "liveview/RemoteControl.h"
#include "liveview/VideoPViewDlg.h"
#include "platform/WindowMessages.h"

#include <QWidget>

class QPainter;

#include <array>
#include <atomic>
#include <memory>
#include <shared_mutex>
#include <vector>

class CVideoMngDlg : public QWidget, public MessageTarget, public IVideoGrid {
  Q_OBJECT

public:
  static constexpr UINT IDD = 124;

  // windows: the layout's cell count; one without a layout gives 4. The style is the
  // "PreWndSpType" setting.
  explicit CVideoMngDlg(int windows = 4, QWidget* parent = nullptr);
  ~CVideoMngDlg() override;

  // Makes the 36 windows and starts the remote-control listener; 1.
  int OnInitDialog();

  // The cells of the current layout (1 to 64).
  int WindowCount() const { return m_count; }
  int SplitStyle() const { return m_style; }
  int SelectedWindow() const override { return m_selected; }
  // The window of an index 0..35, or null; safe on any thread.
  CVideoPViewDlg* PreviewWnd(int index) const;
  int IsSingleWindow() const { return m_single; }
  // The width of the narrowest window shown, so that every title strip takes the same form.
  int NarrowestShownWidth() const;
  int TalkIndex() const { return m_talk ? m_talkIndex : -1; }
  int SoundIndex() const { return m_sound ? m_soundIndex : -1; }
  // The grid's sound flag: some window has the sound, or it is kept for the live page's return.
  int HasSound() const { return m_sound; }
  void KeepSoundFlag() { m_sound = 1; }
  // The cells of the current layout over the client area.
  std::vector<QRect> Cells() const;

  HWND GridWindow() const override { return GetSafeHwnd(); }
  QRect GridScreenRect() const override;
  int HitTestWindow(QPoint screen) override;
  void SelectWindow(int index) override;
  int OnOpenDevice(CDeviceBase* object, int mode) override;
  IPreviewWnd* GetPreviewWnd(int index) override { return PreviewWnd(index); }

  void SetSplitMode(int count, int style);
  // Lay out the page before (never below page 0) or after the page counter and move the counter
  // there; the next page of the last page is none.
  void LayoutPage();
  void LayoutNextPage();
  int PageCounter() const { return m_page; }
  // Selects the next (step 1) or previous (-1) window of the layout, wrapping at its end.
  void SelectNeighbour(int step);
  // Fills what lies outside the layout's cells with the background and frames the selected cell.
  void PaintGaps(QPainter& painter) const;
  // The snapshot of the selected window when it plays a channel: 1 when it was taken up.
  int SnapshotSelected();
  int OnTreeItemDrop(CDeviceBase* object, int index);
  int OnToggleTalk(int index);
  int OnToggleSound(int turnOffOnly, int index);
  // The device refused the sound (or talk) of window index: the grid keeps it no longer.
  void ForgetAudioWindow(int index, bool sound);
  void SwapWindows(int a, int b);
  void ShowSingleWindow(CVideoPViewDlg* window);
  void RestoreFromSingleWindow(CVideoPViewDlg* window);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Full screen: 1 moves the grid into the full-screen host, 0 back to its parent at the saved
  // rectangle; the same state again does nothing.
  void SetFullScreen(int enter);
  int IsFullScreen() const { return m_fullScreen ? 1 : 0; }
  // The saved rectangle: where the grid returns from full screen, set by its parent's layout.
  QRect m_normalRect;
  // Shows or hides the title strips of all 36 windows.
  void ShowWindowToolbars(int show);
  int WindowToolbarsShown() const { return m_showToolbars; }
  // At exit: every WndMng row is replaced by the playing windows (with "PreviewWndSave").
  void SaveWindowState();
  // WM_AUTO_PREVIEW: opens the saved channels in their windows.
  void RestoreWindowState();
  int OpenSavedChannel(int channelId, int index);
  // Closes the channel of every window and selects window 0.
  void CloseAllWindows();
  // Record all: inverts the record-all flag and starts or stops the playing windows' recordings.
  void ToggleRecordAll();

  // The UDP remote-control listener with the settings of the settings store: 0 when it runs, -1
  // when its socket cannot be opened (the grid works on without it).
  int StartRemoteControl();
  // Ends the listener (it starts again with the settings of then).
  void StopRemoteControl() { m_remote.Stop(); }
  const CRemoteControl& RemoteControl() const { return m_remote; }
  // A remote command on the window's channel, looked up on the UI thread under the window's lock
  // and carried out by the device's worker, which gives done the device's result. Without a
  // window, a channel or a login, or for another command, done gets -1 at once. The result is 1
  // when the device was asked, else -1. written gets the file a snapshot writes (the device may
  // give the name the picture's kind).
  int RunRemoteCommand(int windowIndex, int command, const QString& path,
                       std::function<void(int)> done, QString* written = nullptr);
  // Set by every remote snapshot and read by nothing else.
  int SnapshotRequested() const { return m_snapshotRequest; }

  // 1 while SetSplitMode switches the windows' streams (the windows keep their zoom then).
  static int LayoutChanging() { return s_layoutChanging.load(); }
  // Held shared by the draw callbacks of the adapters' threads while they use a window, and
  // exclusively while the grid lets its windows go.
  static std::shared_mutex& WindowsLock();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void ApplyPageStep(GRID_PAGE_STEP step);
  void ShowPage(int page);
  QRect SingleRect() const;
  void PaintSelectionFrame(QPainter& painter) const;
  void OpenInWindow(CDeviceBase* channel, int index);

  std::vector<std::unique_ptr<CVideoPViewDlg>> m_owned;
  std::array<std::atomic<CVideoPViewDlg*>, 36> m_map{};
  int m_count = 4;
  int m_style = 0;
  int m_selected = 0;
  int m_page = 0;
  int m_single = 0;
  int m_resizing = 0;
  int m_lastStart = 0;
  int m_talk = 0;
  int m_talkIndex = -1;
  int m_sound = 0;
  int m_soundIndex = -1;
  bool m_fullScreen = false;
  int m_showToolbars = 1;
  CFullScreenDlg m_host;
  QWidget* m_normalParent = nullptr;
  int m_snapshotRequest = 0;
  CRemoteControl m_remote; // stopped first, while the windows stand

  static inline std::atomic<int> s_layoutChanging{0};
};

// The preview window of a window index in the registered grid, or null.
CVideoPViewDlg* GetPreviewWnd(int index);
// The selected preview window of the registered grid, or null.
CVideoPViewDlg* GetSelectedPreviewWnd();
// Closes the channel of every window of the registered grid and selects window 0.
void CloseAllPreviewWnds();
// Stops every playing channel and the view groups' cyclic preview (GroupTreeDlg.cpp); the
// preview mode is left to the caller.
void StopAllPreview();
