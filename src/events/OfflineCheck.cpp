#include "events/OfflineCheck.h"

#include "device/DeviceBase.h"
#include "device/tree/TreeNodeOps.h"
#include "foundation/Ping.h"
#include "platform/WindowMessages.h"

#include <algorithm>

namespace {
constexpr int kHostBytes = 271;
constexpr DWORD kIdleMs = 1000;
} // namespace

int PickNextPing(const std::vector<PingCandidate>& cameras, unsigned long lastGlobalId,
                 unsigned long now, unsigned long intervalMs) {
  for (size_t i = 0; i < cameras.size(); ++i)
    if (cameras[i].globalId > lastGlobalId && now - cameras[i].lastPingTick >= intervalMs)
      return int(i);
  return -1;
}

COfflineCheck::COfflineCheck(HWND target) : m_target(target) {}

COfflineCheck::~COfflineCheck() { Stop(); }

bool COfflineCheck::Start() {
  if (!m_thread.Start(QStringLiteral("PingThread"), [this] { ThreadProc(); }))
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

void COfflineCheck::ThreadProc() {
  while (!m_thread.StopRequested()) {
    if (WaitForMultipleEvents({m_thread.StopEvent(), &m_event}, false, INFINITE) == WAIT_OBJECT_0)
      break;
    QByteArray host;
    bool active = false;
    {
      std::lock_guard lock(m_lock);
      host = m_host;
      active = m_active;
    }
    int reachable = 0;
    if (active) {
      reachable = IcmpPing(host.constData()) || CPing().Ping2(host.constData()) ? 1 : 0;
    } else if (m_thread.WaitStop(kIdleMs)) {
      break;
    }
    PostMessage(m_target, WM_PING_RESULT, WPARAM(reachable), 0);
  }
}

void COfflineCheck::OnPingResult(int reachable, const TDeviceCache::DeviceList& cameras,
                                 int intervalSeconds, unsigned long now, const Effects& effects) {
  std::unique_lock lock(m_lock);
  if (cameras.empty()) {
    m_host.clear();
    m_active = false;
    lock.unlock();
    m_event.Set();
    return;
  }
  const auto last = std::find_if(cameras.begin(), cameras.end(), [this](CDeviceBase* camera) {
    return camera->GetGlobalID() == m_globalId;
  });
  if (m_active && last != cameras.end()) {
    lock.unlock(); // the effects may open boxes and run events
    CDeviceBase* camera = *last;
    if (effects.showLinkState)
      effects.showLinkState(camera, reachable ? kLinkStateOnline : kLinkStateOffline);
    if (!reachable && camera->ProcDeviceOffline() && effects.playSound)
      effects.playSound(camera->GetSoundFile(), camera->GetSoundDuration());
    lock.lock();
  }
  m_active = true;
  std::vector<PingCandidate> candidates;
  for (CDeviceBase* camera : cameras)
    candidates.push_back({camera->GetGlobalID(), camera->GetLastPingTick()});
  const int next = PickNextPing(candidates, m_globalId, now,
                                static_cast<unsigned long>(std::max(intervalSeconds, 0)) * 1000);
  if (next < 0) {
    m_host.clear();
  } else {
    CDeviceBase* camera = cameras[size_t(next)];
    m_globalId = camera->GetGlobalID();
    m_host = camera->GetHostName().toUtf8().left(kHostBytes);
    camera->SetLastPingTick(now);
  }
  lock.unlock();
  m_event.Set();
}
