#pragma once
// The four map video windows of the map panel and what the main frame answers from them:
// CMainFrame::PlayMapVideo, FindMapVideoWnd, CloseMapVideoWnd and FindFreeMapVideoWnd.
//
// Playing needs the live-view right and no open login dialog; a channel already shown, or a
// fifth one while four windows play, changes nothing.

#include "platform/WinTypes.h"

#include <QString>

#include <array>
#include <functional>

class CDeviceBase;
class CMapVideoDlg;
class QWidget;

class TMapVideoWnds {
public:
  static constexpr int kCount = 4;

  TMapVideoWnds() = default;
  ~TMapVideoWnds();
  TMapVideoWnds(const TMapVideoWnds&) = delete;
  TMapVideoWnds& operator=(const TMapVideoWnds&) = delete;

  // Creates the windows hidden as children of the panel, window i at (240 + 40 i, 75 + 25 i).
  void Create(QWidget* panel);
  bool IsCreated() const { return m_windows[0] != nullptr; }
  CMapVideoDlg* Window(int index) const;

  // Play TRUE: the channel plays in the first free window (1; 0 when refused). Play FALSE: a
  // window's video object stops and its window is freed.
  int PlayMapVideo(CDeviceBase* channel, BOOL play);
  // TRUE and the index when an in-use window's video object has exactly that GUID.
  BOOL FindMapVideoWnd(const QString& guid, int* index) const;
  // Closes window 0..3 as its close box does; other indexes do nothing.
  void CloseMapVideoWnd(int index);
  // The first window not in use, or -1.
  int FindFreeMapVideoWnd() const;
  // Shows and raises the window of an index.
  void ShowWindow(int index);

  // Whether the login dialog is open (playing is refused then).
  void SetLoginOpenQuery(std::function<bool()> query) { m_loginOpen = std::move(query); }

private:
  std::array<CMapVideoDlg*, kCount> m_windows{};
  std::function<bool()> m_loginOpen;
};
