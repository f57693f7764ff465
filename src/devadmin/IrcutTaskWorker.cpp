/*
 * Switches the IR-cut mode of the online cameras on a thread of its own. StartIrcutTask starts
 * Run, which waits out the delay, posts a request to the frame and sleeps until BuildIrcutList
 * hands over the cameras, then lets TrackTrcutExec work through them. m_mutex guards the list and
 * m_listReady, and m_wake serves both waits. Stop can end either wait and then joins the thread.
 */
#include "devadmin/IrcutTaskWorker.h"

#include "device/DeviceBase.h"
#include "device/DeviceCache.h"
#include "device/ObjectRegistry.h"
#include "foundation/DebugTrace.h"
#include "platform/WindowMessages.h"

#include <chrono>
#include <iterator>

int CIrcutTaskWorker::StartIrcutTask(int mode, HWND frame) {
  if (m_running)
    return 0;
  if (m_thread.joinable())
    m_thread.join(); // the last run has ended: its thread only needs collecting
  m_mode = mode;
  {
    std::lock_guard lock(m_mutex);
    m_listReady = true;
    m_cameras.clear();
  }
  m_stop = false;
  // Set before the thread exists, so that a second start is refused at once and Run's final reset
  // cannot be overwritten.
  m_running = true;
  m_thread = std::thread(&CIrcutTaskWorker::Run, this, frame);
  return 1;
}

// The cameras are collected before the lock is taken, which keeps the locked part short. Without a
// cache the list is empty but still marked ready, otherwise Run would wait on.
void CIrcutTaskWorker::BuildIrcutList() {
  std::vector<CAMERA_LOGIN> cameras;
  TDeviceCache::DeviceList list;
  if (TDeviceCache* cache = GetDeviceCache())
    cache->GetCameras(list);
  for (const CDeviceBase* device : list)
    if (device->IsDevOnLine())
      cameras.push_back(CameraLoginOf(device));
  {
    std::lock_guard lock(m_mutex);
    m_cameras = std::move(cameras);
    m_listReady = true;
  }
  m_wake.notify_all();
}

// Both flags are raised because Run's first wait looks at m_stop and its second at m_listReady.
// The worker posts its request and does not wait for the frame to handle it, so joining from the
// frame's thread does not block both.
void CIrcutTaskWorker::Stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
    m_listReady = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable())
    m_thread.join();
  m_running = false;
}

void CIrcutTaskWorker::Run(HWND frame) {
  std::vector<CAMERA_LOGIN> cameras;
  {
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(m_startDelayMs),
                    [this] { return m_stop.load(); });
    // Cleared before the request is posted, so that the frame's answer cannot be lost.
    m_listReady = false;
  }
  // If the message cannot be posted no answer will come, so the wait is skipped and the pass runs
  // over an empty list.
  if (!m_stop && PostMessage(frame, WM_BUILD_IRCUT_LIST)) {
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_listReady; });
    cameras = m_cameras;
  }
  if (!m_stop)
    TrackTrcutExec(cameras, m_mode, m_stop);
  m_running = false;
}

int TrackTrcutExec(const std::vector<CAMERA_LOGIN>& cameras, int mode,
                   const std::atomic<bool>& stop) {
  for (const CAMERA_LOGIN& camera : cameras) {
    if (stop)
      break;
    int current = 2; // a camera that does not report its mode counts as mode 2
    // Skipping cameras already in the wanted mode avoids needless set commands. One that reports
    // nothing counts as 2, so a run for mode 2 leaves it alone.
    if (GetIRcutMode(camera, &current, kIrcutReadMs) != 0 || current == mode)
      continue;
    const int result = SetIRcutMode(camera, mode, kIrcutTaskSetMs);
    DebugTrace(IrcutSetTrace(result), QString::fromUtf8(camera.Host), mode);
    DebugTrace(u"TrackTrcutExec: ip=%s mode=%d\n", QString::fromUtf8(camera.Host), mode);
  }
  return 1;
}

const char16_t* IrcutSetTrace(int result) {
  static constexpr const char16_t* kFailed[] = {
      u"SetIRcutMode failed: %s nmode=%d\n",
      u"SetIRcutMode failed errorcode -2: %s nmode=%d\n",
      u"SetIRcutMode failed errorcode -3: %s nmode=%d\n",
      u"SetIRcutMode failed errorcode -4: %s nmode=%d\n",
      u"SetIRcutMode failed errorcode -5: %s nmode=%d\n",
      u"SetIRcutMode failed errorcode -6: %s nmode=%d\n"};
  if (result == 0)
    return u"SetIRcutMode success: %s nmode=%d\n";
  // Code -1 takes the first entry and -6 the last: -3 gives index 2, the text for "errorcode -3".
  // Positive codes and those below -6 have no text.
  if (result < 0 && result >= -int(std::size(kFailed)))
    return kFailed[-result - 1];
  return nullptr;
}
