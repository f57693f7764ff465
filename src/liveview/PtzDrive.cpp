/*
 * Thins a stream of input samples down to the commands a camera needs. DriveByVector and Lens
 * compare a sample with the last one they acted on, then drop it or send it and remember it with
 * its time. The free functions at the end supply the sender and the current tick; a channel
 * without a parent device leaves the shared state untouched.
 */
#include "liveview/PtzDrive.h"

#include "device/IDevice.h"
#include "platform/Clock.h"

#include <QtGlobal>

#include <cstdlib>

namespace {

struct LensCommand {
  int command;
  int param1;
  const char* trace;
};
// In the order of PtzLens.
constexpr LensCommand kLens[] = {{9, 32, "PTZ_ZONM_IN"},  {10, 32, "PTZ_ZOOM_OUT"},
                                 {14, 45, "PTZ_ZONM_IN"}, {13, 45, "PTZ_ZONM_IN"},
                                 {12, 45, "PTZ_ZONM_IN"}, {11, 45, "PTZ_ZONM_IN"}};
static_assert(std::size(kLens) == std::size_t(PtzLens::Count));

PtzSender SenderFor(CDeviceBase* channel) {
  auto* device = dynamic_cast<CIDevice*>(channel);
  CIDevice* parent = device ? device->GetParentDevice() : nullptr;
  if (!parent)
    return {};
  const long number = long(channel->GetChannelNumber());
  return [parent, number](int command, int p1, int p2) {
    parent->SendPTZCommand(command, p1, p2, number);
  };
}

} // namespace

void CPtzDrive::DriveByVector(int x, int y, std::int64_t now, const PtzSender& send) {
  // No timer runs here: a repeat goes out with the first sample that comes 1000 ms or more after
  // the last send, even if it is unchanged.
  const bool repeat = m_moving && now - m_at >= kRepeatMs;
  if (!repeat) {
    if (x == m_lastX && y == m_lastY)
      return;
    // The centre is tested before the dead band, or a stop could be lost: after a move from 12 to
    // 4, the release to 0 differs by only 4.
    if (x == 0 && y == 0) {
      send(0, 0, 0);
      m_moving = false;
      m_lastX = x;
      m_lastY = y;
      m_at = now;
      return;
    }
    // The distance is taken from the last sample acted on, so slow drift adds up: after 20, a 23
    // is dropped but a 26 is sent.
    if (std::abs(x - m_lastX) <= kDeadBand && std::abs(y - m_lastY) <= kDeadBand)
      return;
  }
  if (x || y) {
    qDebug("X: %d Y: %d", x, y);
    if (x)
      send(x > 0 ? 4 : 3, kDirectionSpeed, 0);
    if (y)
      send(y > 0 ? 2 : 1, kDirectionSpeed, 0);
    m_moving = true;
  } else {
    send(0, 0, 0);
    m_moving = false;
  }
  m_lastX = x;
  m_lastY = y;
  m_at = now;
}

void CPtzDrive::DriveWithButtons(int x, int y, const int buttons[2], std::int64_t now,
                                 const PtzSender& send) {
  DriveByVector(x, y, now, send);
  Lens(PtzLens::IrisClose, buttons[0], now, send);
  Lens(PtzLens::IrisOpen, buttons[1], now, send);
}

void CPtzDrive::Lens(PtzLens control, int on, std::int64_t now, const PtzSender& send) {
  LensState& s = m_lens[int(control)];
  // A held input sent at 0 ms is dropped at 400 and sent again at 1000. A release differs from the
  // last value, so its stop goes at once, and further zeros are dropped.
  const bool fresh = s.active && now - s.at < kRepeatMs;
  if ((fresh || !s.active) && on == s.last)
    return;
  const LensCommand& c = kLens[int(control)];
  if (on) {
    qDebug("%s", c.trace);
    send(c.command, c.param1, 0);
  } else {
    qDebug("Stop %s", c.trace);
    send(0, 0, 0);
  }
  s.active = on != 0;
  s.last = on;
  s.at = now;
}

CPtzDrive& PtzDriveState() {
  static CPtzDrive drive;
  return drive;
}

void PtzDriveByVector(CDeviceBase* channel, int x, int y) {
  if (const PtzSender send = SenderFor(channel))
    PtzDriveState().DriveByVector(x, y, Clock::instance().tickMs(), send);
}

void PtzDriveWithButtons(CDeviceBase* channel, int x, int y, const int buttons[2]) {
  if (const PtzSender send = SenderFor(channel))
    PtzDriveState().DriveWithButtons(x, y, buttons, Clock::instance().tickMs(), send);
}

void PtzLensControl(CDeviceBase* channel, PtzLens control, int on) {
  if (const PtzSender send = SenderFor(channel))
    PtzDriveState().Lens(control, on, Clock::instance().tickMs(), send);
}
