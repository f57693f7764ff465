#pragma once
// A map video window: a small resizable window over the map that plays one pinned channel live.
// It owns, for its whole life, a video object of its own (a channel object) that takes the pinned
// channel's parent device, protocol type, channel number and GUID when it plays; the pinned channel
// object itself is never shown here. Enter and Esc do not close it; its close box stops the video.
// It floats inside the map panel: a caption strip with the title and the close box moves it, the
// grip at the bottom-right corner sizes it.

#include "device/IDevice.h"
#include "platform/WinTypes.h"

#include <QDialog>

#include <functional>
#include <memory>

class CMapVideoDlg : public QDialog {
  Q_OBJECT

public:
  static constexpr int IDD = 192;
  static constexpr int IDC_VIDEO = 1002;
  static constexpr QSize kTemplateSize{320, 260};
  static constexpr int kCaptionHeight = 20;

  explicit CMapVideoDlg(QWidget* parent = nullptr);
  ~CMapVideoDlg() override;

  CIDevice* VideoObject() const { return m_video.get(); }
  // Takes the channel's parent, protocol type, number and GUID into the video object (a new one of
  // the parent's family) and starts its live video into the video surface; 0 without a parent.
  int Play(CDeviceBase* channel, int index);
  // Stops the video object's live video and frees the window.
  void Stop();
  BOOL IsInUse() const { return m_inUse; }
  void SetInUse(BOOL inUse) { m_inUse = inUse; }
  QWidget* VideoStatic() const;
  HWND VideoHwnd() const;

  // What the close box runs: CMainFrame::PlayMapVideo (video object, FALSE).
  void SetStopHandler(std::function<void(CDeviceBase*)> stop) { m_onStop = std::move(stop); }
  // What a middle-button press runs: the window scroller over this window.
  void SetMiddleButtonHandler(std::function<void(CMapVideoDlg*)> handler) {
    m_onMiddle = std::move(handler);
  }

protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  class Surface;
  Surface* m_surface;
  QWidget* m_closeBox;
  QWidget* m_grip;
  QPoint m_moveGrab{-1, -1};
  std::unique_ptr<CIDevice> m_video;
  BOOL m_inUse = FALSE;

  std::function<void(CDeviceBase*)> m_onStop;
  std::function<void(CMapVideoDlg*)> m_onMiddle;
};
