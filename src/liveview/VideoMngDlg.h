#pragma once
// The video grid: preview windows in a square layout, one of them selected. So far it holds what
// the device trees use: opening a device or channel (WM_OPEN_DEVICE_VIDEO and OnOpenDevice),
// taking a dropped camera (WM_TREE_ITEM_DROP), selecting and hit-testing windows.

#include "device/TreeLinks.h"
#include "liveview/VideoPViewDlg.h"
#include "platform/WindowMessages.h"

#include <QWidget>

#include <memory>
#include <vector>

class CVideoMngDlg : public QWidget, public MessageTarget, public IVideoGrid {
  Q_OBJECT

public:
  // windows: 1, 4, 9, 16, 25 or 36 (a square layout).
  explicit CVideoMngDlg(int windows = 4, QWidget* parent = nullptr);
  ~CVideoMngDlg() override;

  int WindowCount() const { return int(m_windows.size()); }
  int SelectedWindow() const override { return m_selected; }
  CVideoPViewDlg* PreviewWnd(int index) const;

  HWND GridWindow() const override { return GetSafeHwnd(); }
  QRect GridScreenRect() const override;
  int HitTestWindow(QPoint screen) override;
  void SelectWindow(int index) override;
  int OnOpenDevice(CDeviceBase* object, int mode) override;
  IPreviewWnd* GetPreviewWnd(int index) override { return PreviewWnd(index); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Full screen: 1 covers the screen, 0 returns to the normal rectangle; the same state again
  // does nothing.
  void SetFullScreen(int enter);
  int IsFullScreen() const { return m_fullScreen ? 1 : 0; }
  // Where the grid returns from full screen, set by the layout of its parent.
  QRect m_normalRect;
  // Shows or hides the title icons of every preview window.
  void ShowWindowToolbars(int show) { m_showToolbars = show; }
  int WindowToolbarsShown() const { return m_showToolbars; }
  // The windows' channels at exit: every WndMng row is replaced by the playing windows.
  void SaveWindowState();
  // Closes the channel of every window and selects window 0.
  void CloseAllWindows();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  std::vector<std::unique_ptr<CVideoPViewDlg>> m_windows;
  int m_selected = 0;
  int m_lastStart = -1;
  bool m_fullScreen = false;
  int m_showToolbars = 0;
  QWidget* m_normalParent = nullptr;
};

// The preview window of a window index in the registered grid, or null.
CVideoPViewDlg* GetPreviewWnd(int index);
// The selected preview window of the registered grid, or null.
CVideoPViewDlg* GetSelectedPreviewWnd();
// Closes the channel of every window of the registered grid and selects window 0.
void CloseAllPreviewWnds();
// Stops every playing channel of the registered grid.
void StopAllPreview();
