#pragma once
// One preview window of the video grid: it shows one channel, whose device renders into the
// window's video surface. So far it holds what the device trees use: opening a channel (with the
// live-view right), closing it and rebuilding its title.

#include "device/TreeLinks.h"
#include "platform/WindowMessages.h"

#include <QString>
#include <QWidget>

class CIDevice;

class CVideoPViewDlg : public QWidget, public MessageTarget, public IPreviewWnd {
  Q_OBJECT

public:
  CVideoPViewDlg(int index, QWidget* parent = nullptr);
  ~CVideoPViewDlg() override;

  int Index() const { return m_index; }
  QString Title() const { return m_title; }

  CDeviceBase* ShownChannel() const override { return m_channel; }
  // Needs the user's live-view right; attaches to a stream the device already plays, else starts
  // one into this window.
  BOOL OpenChannel(CDeviceBase* channel) override;
  void CloseChannel() override;
  void UpdateTitle() override;
  // The device's answer to opening the channel: connected, the window plays it; not connected,
  // the stream stops and the window stays with the channel, empty, until it is opened again.
  void UpdateConnectState(CDeviceBase* channel, int connected);
  bool IsPlaying() const { return m_playing; }

  LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 0; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  int m_index;
  CDeviceBase* m_channel = nullptr;
  bool m_playing = false;
  QString m_title;
};
