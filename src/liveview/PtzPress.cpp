/*
 * Keeps the state of one press under a mutex, so that the sending thread and the releasing one
 * agree on who sends what. Whichever of StartSending and Release takes the lock first settles
 * whether the press still goes out.
 */
#include "liveview/PtzPress.h"

PTZ_STOP_ROAD PTZ_PRESS::StopRoad(State state) {
  switch (state) {
  case Waiting: return PTZ_STOP_ROAD::InPlace;
  case Sending:
  case Sent: return PTZ_STOP_ROAD::Beside;
  case Done: break;
  }
  return PTZ_STOP_ROAD::Queue;
}

bool PTZ_PRESS::StartSending() {
  std::lock_guard lock(m_mutex);
  m_state = m_replaced ? Done : Sending;
  m_changed.notify_all();
  return !m_replaced;
}

void PTZ_PRESS::MarkSent() {
  std::lock_guard lock(m_mutex);
  // Only Sending moves on, so a call after Finish can't turn Done back into Sent.
  if (m_state == Sending)
    m_state = Sent;
  m_changed.notify_all();
}

void PTZ_PRESS::Finish() {
  std::lock_guard lock(m_mutex);
  m_state = Done;
  m_changed.notify_all();
}

PTZ_STOP_ROAD PTZ_PRESS::Release() {
  std::lock_guard lock(m_mutex);
  const PTZ_STOP_ROAD road = m_replaced ? PTZ_STOP_ROAD::Queue : StopRoad(m_state);
  if (road == PTZ_STOP_ROAD::InPlace)
    m_replaced = true;
  return road;
}

void PTZ_PRESS::WaitSent() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return m_state == Sent || m_state == Done; });
}

PTZ_PRESS::State PTZ_PRESS::Now() const {
  std::lock_guard lock(m_mutex);
  return m_state;
}
