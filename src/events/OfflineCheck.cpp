/*
 * Checks camera hosts by passing one ping at a time between a worker and the user-interface
 * thread. PingRound waits for m_event, pings m_host and posts the result; OnPingResult shows it,
 * picks the next camera and sets the event again. Each side thus waits for the other, and m_lock
 * covers the host and flag that both use.
 */
#include "events/OfflineCheck.h"

#include "device/DeviceBase.h"
#include "device/tree/TreeNodeOps.h"
#include "foundation/Ping.h"
#include "platform/WindowMessages.h"

#include <algorithm>

namespace {
constexpr int kHostBytes = 271;
constexpr DWORD kIdleMs = 1000;

int FirstDueAfter(const std::vector<PingCandidate>& cameras, unsigned long lastGlobalId,
                  unsigned long now, unsigned long intervalMs) {
  // With an interval of 30000 ms, a camera pinged at tick 75000 is not yet due at 100000, as only
  // 25000 ms have passed.
  for (size_t i = 0; i < cameras.size(); ++i)
    if (cameras[i].globalId > lastGlobalId && now - cameras[i].lastPingTick >= intervalMs)
      return int(i);
  return -1;
}
} // namespace

int PickNextPing(const std::vector<PingCandidate>& cameras, unsigned long lastGlobalId,
                 unsigned long now, unsigned long intervalMs) {
  const int next = FirstDueAfter(cameras, lastGlobalId, now, intervalMs);
  // With the IDs 3, 5 and 8 all due, last ID 5 gives index 2, and last ID 8 finds none above it
  // and starts over at index 0. A search from 0 has already seen the whole list and is not
  // repeated.
  return next >= 0 || lastGlobalId == 0 ? next : FirstDueAfter(cameras, 0, now, intervalMs);
}

bool COfflineCheck::HostAnswers(const QByteArray& host) {
  // The second ping runs only when the first gets no answer.
  return IcmpPing(host.constData()) || CPing().Ping2(host.constData());
}

COfflineCheck::COfflineCheck(HWND target, PingFunction ping)
    : m_target(target), m_ping(std::move(ping)) {}

COfflineCheck::~COfflineCheck() { Stop(); }

bool COfflineCheck::Start(std::function<void()> threadProc) {
  if (!m_thread.Start(QStringLiteral("PingThread"), std::move(threadProc)))
    return false;
  m_event.Set(); // the first, idle round asks for the first camera
  return true;
}

void COfflineCheck::Stop() { m_thread.Stop(); }

QByteArray COfflineCheck::PingHost() const {
  std::lock_guard lock(m_lock);
  return m_host;
}

bool COfflineCheck::PingActive() const {
  std::lock_guard lock(m_lock);
  return m_active;
}

bool COfflineCheck::PingRound() {
  // The stop event stands first in the list, so WAIT_OBJECT_0 means stop.
  if (m_thread.StopRequested() ||
      WaitForMultipleEvents({m_thread.StopEvent(), &m_event}, false, INFINITE) == WAIT_OBJECT_0)
    return false;
  // Works on a copy, so the lock is not held during a slow ping.
  const QByteArray host = PingHost();
  int reachable = 0;
  if (!host.isEmpty())
    reachable = m_ping(host) ? 1 : 0;
  else if (m_thread.WaitStop(kIdleMs)) // no camera due: ask again in a second
    return false;
  // Also posted after an idle rest; m_pingedId is then 0 and ShowPinged ignores the result.
  PostMessage(m_target, WM_PING_RESULT, WPARAM(reachable), 0);
  return true;
}

void COfflineCheck::ShowPinged(int reachable, const TDeviceCache::DeviceList& cameras,
                               const Effects& effects) {
  // Looked up by ID in the present list, because the camera may have left it during the ping.
  const auto pinged = std::find_if(cameras.begin(), cameras.end(), [this](CDeviceBase* camera) {
    return camera->GetGlobalID() == m_pingedId;
  });
  if (m_pingedId == 0 || pinged == cameras.end())
    return;
  CDeviceBase* camera = *pinged;
  if (effects.showLinkState)
    effects.showLinkState(camera, reachable ? kLinkStateOnline : kLinkStateOffline);
  if (!reachable && camera->ProcDeviceOffline() && effects.playSound)
    effects.playSound(camera->GetSoundFile(), camera->GetSoundDuration());
}

void COfflineCheck::OnPingResult(int reachable, const TDeviceCache::DeviceList& cameras,
                                 int intervalSeconds, unsigned long now, const Effects& effects) {
  // Runs on the UI thread, the only writer; the thread reads the host and flag under the lock.
  if (cameras.empty()) {
    std::lock_guard lock(m_lock);
    m_host.clear();
    m_active = false;
    m_pingedId = 0;
  } else {
    ShowPinged(reachable, cameras, effects); // the effects may open boxes: no lock held
    std::vector<PingCandidate> candidates;
    for (CDeviceBase* camera : cameras)
      candidates.push_back({camera->GetGlobalID(), camera->GetLastPingTick()});
    const int next = PickNextPing(candidates, m_pingedId, now,
                                  static_cast<unsigned long>(std::max(intervalSeconds, 0)) * 1000);
    QByteArray host;
    // Stays 0 when no camera is due, so the next pick looks through the whole list.
    m_pingedId = 0;
    if (next >= 0) {
      CDeviceBase* camera = cameras[size_t(next)];
      m_pingedId = camera->GetGlobalID();
      host = camera->GetHostName().toUtf8().left(kHostBytes);
      // The interval runs from the hand-over of the host, not from its answer.
      camera->SetLastPingTick(now);
    }
    std::lock_guard lock(m_lock);
    m_active = true;
    m_host = host;
  }
  // Set even without a host, so the thread keeps asking about once a second.
  m_event.Set();
}
