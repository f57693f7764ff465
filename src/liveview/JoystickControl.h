#pragma once
// The joystick of the main window: the main window's 200 ms timer calls OnTimer, which captures a
// joystick once a second until one is there and then polls it, steering the selected window's
// channel with the stick, the throttle and the first two buttons.

#include "platform/Joystick.h"

#include <functional>
#include <memory>

class CDeviceBase;

// What one reading of the joystick asks for.
struct JOYSTICK_DRIVE {
  int x = 0, y = 0;    // the vector, -255..255
  int actions[2] = {}; // iris close, iris open
  int throttle = 0;    // P, 0..100
  int zoom = 0;        // 1 zoom in, -1 zoom out, 0 both off
};

// The stick's maths: a centre zone of 45 raw units, the deflection scaled by the throttle.
JOYSTICK_DRIVE JoystickDrive(const JOYINFOEX& info);

class CJoystickControl {
public:
  static constexpr int kConnectedText = 10911;
  static constexpr int kFailedText = 10912;
  static constexpr int kAttemptEvery = 5; // timer ticks

  explicit CJoystickControl(std::unique_ptr<IJoystick> joystick);

  void OnTimer();
  void CaptureJoystick();
  void ProcessJoystickInput(const JOYINFOEX& info);
  void ReleaseJoystick();
  int JoystickId() const { return m_number; }

  // The channel to steer: the selected window's, when it reports connected; null otherwise. The
  // grid's selection by default.
  std::function<CDeviceBase*()> SelectedChannel;
  // Capture and loss notices (texts 10911 and 10912); a box that never holds up the timer.
  std::function<void(int textId)> Notify;

private:
  std::unique_ptr<IJoystick> m_joystick;
  int m_enabled = 1;
  int m_number = -1;
  int m_counter = -1;
  bool m_busy = false;
};
