/*
 * Carries one work item from pending to finished: result and flag change together under one mutex,
 * and waiters sleep until the flag is set.
 */
#include "device/DeviceWork.h"

#include <chrono>

void TDeviceWork::Finish(int result) {
  std::lock_guard lock(m_mutex);
  if (m_finished)
    return;
  m_finished = true;
  m_result = result;
  m_done.notify_all();
}

bool TDeviceWork::Wait(DWORD timeoutMs) {
  std::unique_lock lock(m_mutex);
  // INFINITE is a marker, not a duration, so it takes the untimed wait.
  if (timeoutMs == INFINITE)
    m_done.wait(lock, [this] { return m_finished; });
  else
    m_done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_finished; });
  return m_finished;
}

int TDeviceWork::Result() const {
  std::lock_guard lock(m_mutex);
  return m_result;
}

int TDeviceWork::RunTask() {
  const int result = m_task ? m_task() : 0;
  Finish(result);
  return result;
}
