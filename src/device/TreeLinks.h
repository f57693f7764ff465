#pragma once
// What the device trees ask of the live view: the video grid (CVideoMngDlg), its preview windows
// (CVideoPViewDlg) and the view-group panel (CGroupTreeDlg). Those classes implement these
// interfaces; registering the grid and the panel (ObjectRegistry.h) publishes them, so the device
// model reaches them without depending on the live view.

#include "platform/WinTypes.h"

#include <QPoint>
#include <QRect>

class CDeviceBase;

class IPreviewWnd {
public:
  virtual ~IPreviewWnd() = default;
  // The channel the window shows, or null.
  virtual CDeviceBase* ShownChannel() const = 0;
  // CVideoPViewDlg::CloseChannel.
  virtual void CloseChannel() = 0;
  // CVideoPViewDlg::OpenChannel: 1 when the channel plays in the window.
  virtual BOOL OpenChannel(CDeviceBase* channel) = 0;
  // CVideoPViewDlg::UpdateTitle.
  virtual void UpdateTitle() = 0;
};

class IVideoGrid {
public:
  virtual ~IVideoGrid() = default;
  // The grid's window: the receiver of WM_OPEN_DEVICE_VIDEO and WM_TREE_ITEM_DROP.
  virtual HWND GridWindow() const = 0;
  // The grid's window rectangle on the screen.
  virtual QRect GridScreenRect() const = 0;
  // The preview window under a screen point, or -1.
  virtual int HitTestWindow(QPoint screen) = 0;
  virtual void SelectWindow(int index) = 0;
  // The index of the selected preview window.
  virtual int SelectedWindow() const = 0;
  // The selected preview window (a maximised window stays it while another index is selected).
  virtual IPreviewWnd* SelectedPreviewWnd() { return GetPreviewWnd(SelectedWindow()); }
  // The handler of WM_OPEN_DEVICE_VIDEO, also called directly; 0.
  virtual int OnOpenDevice(CDeviceBase* object, int mode) = 0;
  // The preview window of a window index, or null.
  virtual IPreviewWnd* GetPreviewWnd(int index) = 0;
};

class IViewGroups {
public:
  virtual ~IViewGroups() = default;
  virtual BOOL IsChannelInGroup(UINT channelId) = 0;
  virtual void RemoveChannelFromGroups(UINT channelId) = 0;
};
