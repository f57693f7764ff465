/*
 * Turns joystick readings into camera movement. OnTimer drives everything: while no stick is held
 * it calls CaptureJoystick, otherwise it reads the stick and passes the reading through
 * ProcessJoystickInput to the channel that SelectedChannel returns. m_number carries the state
 * between ticks: -1 means no stick is held, and a failed read sets it back to -1 so that later
 * ticks search again.
 */
#include "liveview/JoystickControl.h"

#include "device/IDevice.h"
#include "foundation/LanTable.h"
#include "liveview/PtzDrive.h"
#include "liveview/VideoMngDlg.h"
#include "liveview/VideoPViewDlg.h"
#include "widgets/MyMessageBox.h"

#include <QtGlobal>

#include <algorithm>

namespace {

constexpr int kCentreZone = 45;

// Raw 32768 is the centre; 0 gives -256 and 65535 gives 255, so the caller must clamp the low end.
// Values past the centre zone are not rebased: 45 gives 0, but 46 gives 46.
int StickAxis(std::uint32_t raw) {
  const int v = (int(raw & 0xFFFF) - 32768) / 128;
  return v >= -kCentreZone && v <= kCentreZone ? 0 : v;
}

CDeviceBase* GridChannel() {
  CVideoPViewDlg* wnd = GetSelectedPreviewWnd();
  CDeviceBase* channel = wnd ? wnd->ShownChannel() : nullptr;
  auto* device = dynamic_cast<CIDevice*>(channel);
  return device && device->GetConnectState(0) == CONNECT_OK ? channel : nullptr;
}

} // namespace

JOYSTICK_DRIVE JoystickDrive(const JOYINFOEX& info) {
  JOYSTICK_DRIVE d;
  // The throttle axis is inverted: raw 0 is full throttle and 65535 is none, which also scales the
  // vector to 0.
  const int t = std::clamp(65535 - int(info.dwZpos & 0xFFFF), 0, 65535);
  d.x = std::clamp(int(std::int64_t(StickAxis(info.dwXpos)) * t / 65535), -255, 255);
  d.y = std::clamp(int(std::int64_t(StickAxis(info.dwYpos)) * t / 65535), -255, 255);
  // Slot b holds button b and acts on action b.
  for (int b = 0; b < 2; ++b)
    if (info.dwButtons & (1u << b))
      d.actions[b] = 1;
  d.throttle = t * 100 / 65535;
  // Raw 32768 gives a throttle of 49, inside the neutral band of 45 to 55, so the lens rests.
  d.zoom = d.throttle < 45 ? 1 : d.throttle > 55 ? -1 : 0;
  return d;
}

CJoystickControl::CJoystickControl(std::unique_ptr<IJoystick> joystick)
    : SelectedChannel(GridChannel),
      Notify([](int id) { MyMessageBox::Notify(GetLanText(id), GetLanText(10292)); }),
      m_joystick(std::move(joystick)) {}

void CJoystickControl::OnTimer() {
  if (m_number == -1)
    return CaptureJoystick();
  JOYINFOEX info;
  if (m_joystick && m_joystick->Read(&info))
    return ProcessJoystickInput(info);
  if (m_joystick)
    m_joystick->Release();
  m_number = -1;
  // The last vector sent may still be moving the camera, and no further reading will come to stop
  // it.
  if (GetSelectedPreviewWnd())
    PtzDriveByVector(GetSelectedPreviewWnd()->ShownChannel(), 0, 0);
  if (Notify)
    Notify(kFailedText);
  qDebug("joystick connection failed");
}

void CJoystickControl::CaptureJoystick() {
  // The counter starts at -1, so the first tick tries at once. It then runs 1 to 4 and wraps to
  // -1, giving attempts on ticks 1, 6, 11 and so on.
  if (++m_counter != 0) {
    if (m_counter >= kAttemptEvery - 1)
      m_counter = -1;
    return;
  }
  if (m_busy || !m_joystick)
    return;
  // Makes a nested call return early while Capture is still running.
  m_busy = true;
  if (m_enabled && m_number == -1) {
    if (m_joystick->Capture(0))
      m_number = 0;
    else if (m_joystick->Capture(1))
      m_number = 1;
  }
  m_busy = false;
  if (m_number != -1 && Notify)
    Notify(kConnectedText);
}

void CJoystickControl::ProcessJoystickInput(const JOYINFOEX& info) {
  const JOYSTICK_DRIVE d = JoystickDrive(info);
  for (int b = 1; b >= 0; --b)
    if (info.dwButtons & (1u << b)) {
      qDebug("button [%d] pressed", b);
      break;
    }
  CDeviceBase* channel = SelectedChannel ? SelectedChannel() : nullptr;
  if (!channel)
    return;
  PtzDriveWithButtons(channel, d.x, d.y, d.actions);
  if (d.zoom > 0) {
    PtzLensControl(channel, PtzLens::ZoomIn, 1);
  } else if (d.zoom < 0) {
    PtzLensControl(channel, PtzLens::ZoomOut, 1);
  } else {
    // The previous zoom direction is not remembered, so a neutral throttle stops both on every
    // reading.
    PtzLensControl(channel, PtzLens::ZoomOut, 0);
    PtzLensControl(channel, PtzLens::ZoomIn, 0);
  }
}

void CJoystickControl::ReleaseJoystick() {
  if (m_number == -1)
    return;
  if (m_joystick)
    m_joystick->Release();
  m_number = -1;
}
