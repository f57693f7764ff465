#pragma once
// The off-line check of the cameras: a thread (the main frame's PingThreadProc, turning
// PingRound) pings the host of one camera at a time and posts WM_PING_RESULT to the main window;
// OnPingResult, on the user-interface thread, shows the camera pinged last as reachable or not
// (with its off-line sound) and hands the thread the next camera whose last ping lies
// "ping_interval" seconds back. Nothing in the program starts the thread.

#include "device/DeviceCache.h"
#include "platform/Thread.h"
#include "platform/WinEvent.h"
#include "platform/WinTypes.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <mutex>
#include <vector>

inline constexpr UINT WM_PING_RESULT = 2067;

struct PingCandidate {
  unsigned long globalId = 0;
  unsigned long lastPingTick = 0;
};

// The first camera, in list order, whose GlobalID is above lastGlobalId and whose last ping lies
// at least intervalMs before now; past the last camera the round starts again at the first.
// -1 when no camera is due.
int PickNextPing(const std::vector<PingCandidate>& cameras, unsigned long lastGlobalId,
                 unsigned long now, unsigned long intervalMs);

class COfflineCheck {
public:
  // Whether the host answers; by default the system's echo, then the program's own.
  using PingFunction = std::function<bool(const QByteArray& host)>;
  static bool HostAnswers(const QByteArray& host);

  // target: the window that gets WM_PING_RESULT, wParam 1 when the host answered.
  explicit COfflineCheck(HWND target, PingFunction ping = HostAnswers);
  ~COfflineCheck();
  COfflineCheck(const COfflineCheck&) = delete;
  COfflineCheck& operator=(const COfflineCheck&) = delete;

  // Runs the ping thread's function; false when it runs already.
  bool Start(std::function<void()> threadProc);
  void Stop();
  bool Running() const { return m_thread.IsRunning(); }

  // What OnPingResult does to a camera, filled by the main frame.
  struct Effects {
    std::function<void(CDeviceBase* camera, int linkState)> showLinkState;
    std::function<void(const QString& file, int seconds)> playSound;
  };
  // WM_PING_RESULT: cameras is the device cache's camera list, now the tick count in ms.
  void OnPingResult(int reachable, const TDeviceCache::DeviceList& cameras, int intervalSeconds,
                    unsigned long now, const Effects& effects);

  QByteArray PingHost() const;
  bool PingActive() const;

  // One turn of the ping thread: waits for the next camera (or a stop), pings its host, or with
  // none rests a second, and posts WM_PING_RESULT. False once a stop was asked for.
  bool PingRound();

private:
  void ShowPinged(int reachable, const TDeviceCache::DeviceList& cameras, const Effects& effects);

  HWND m_target;
  PingFunction m_ping;
  mutable std::mutex m_lock; // the ping host and the active flag, read by the thread
  QByteArray m_host;
  bool m_active = false;
  unsigned long m_pingedId = 0; // the camera whose ping is under way; 0 while none is
  WinEvent m_event{false};
  WorkerThread m_thread;
};
