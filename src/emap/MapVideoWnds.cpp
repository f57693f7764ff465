/*
 * Keeps a fixed pool of video windows and lends a pinned channel the first free one. A play
 * request passes the login and rights checks, a search by GUID and a search for a free window
 * before the window starts its video. A stop request follows the window index held by the object
 * it is given. Create must run first; until then PlayMapVideo returns 0.
 */
#include "emap/MapVideoWnds.h"

#include "device/IDevice.h"
#include "device/TreeContext.h"
#include "device/tree/TreeNodeOps.h"
#include "emap/MapVideoDlg.h"

TMapVideoWnds::~TMapVideoWnds() = default; // the windows are children of the panel

void TMapVideoWnds::Create(QWidget* panel) {
  if (IsCreated())
    return;
  for (int i = 0; i < kCount; ++i) {
    auto* window = new CMapVideoDlg(panel);
    window->setObjectName(QStringLiteral("CMapVideoDlg%1").arg(i));
    // The 25-pixel step down exceeds the 20-pixel caption, so no window starts over the caption of
    // the one before: window 0 lies at (240, 75), window 3 at (360, 150).
    window->move(240 + 40 * i, 75 + 25 * i);
    window->hide();
    window->SetStopHandler([this](CDeviceBase* video) { PlayMapVideo(video, FALSE); });
    m_windows[size_t(i)] = window;
  }
}

CMapVideoDlg* TMapVideoWnds::Window(int index) const {
  return index >= 0 && index < kCount ? m_windows[size_t(index)] : nullptr;
}

int TMapVideoWnds::PlayMapVideo(CDeviceBase* channel, BOOL play) {
  if (!IsCreated() || (m_loginOpen && m_loginOpen()))
    return 0;
  // Stopping needs no right: a deleted channel must leave its window whoever is logged in.
  if (!play) {
    if (!channel || !channel->GetMapPlay())
      return 1;
    // An index outside the pool finds no window; the stop then does nothing and still returns 1.
    if (CMapVideoDlg* window = Window(channel->GetMapVieoWndIndex()))
      window->Stop();
    return 1;
  }
  if (!IsShownToUser(channel) || !TreeContext().HasRight(kRightLiveView))
    return 0;
  // Each window plays an object of its own, so only the GUID can match, not the pointer.
  if (FindMapVideoWnd(channel->GetDeviceGuid(), nullptr))
    return 1;
  const int index = FindFreeMapVideoWnd();
  if (index < 0)
    return 1;
  CMapVideoDlg* window = Window(index);
  if (!window->VideoObject())
    return 0;
  return window->Play(channel, index);
}

BOOL TMapVideoWnds::FindMapVideoWnd(const QString& guid, int* index) const {
  for (int i = 0; i < kCount; ++i) {
    const CMapVideoDlg* window = m_windows[size_t(i)];
    if (window && window->IsInUse() && window->VideoObject() &&
        window->VideoObject()->GetDeviceGuid() == guid) {
      if (index)
        *index = i;
      return TRUE;
    }
  }
  return FALSE;
}

void TMapVideoWnds::CloseMapVideoWnd(int index) {
  if (CMapVideoDlg* window = Window(index))
    window->close();
}

int TMapVideoWnds::FindFreeMapVideoWnd() const {
  for (int i = 0; i < kCount; ++i)
    if (m_windows[size_t(i)] && !m_windows[size_t(i)]->IsInUse())
      return i;
  return -1;
}

void TMapVideoWnds::ShowWindow(int index) {
  if (CMapVideoDlg* window = Window(index)) {
    window->show();
    window->raise();
  }
}
