#pragma once
// The joystick, as the live view reads it: position and buttons in the value ranges of the
// original platform (axes 0..65535 with the centre at 32768, a button mask), so the steering
// maths stay as written. On Linux it is the joystick device /dev/input/js<n>; no joystick, no
// input.

#include <QString>

#include <cstdint>
#include <memory>

struct JOYINFOEX {
  std::uint32_t dwXpos = 32768;
  std::uint32_t dwYpos = 32768;
  // A stick without a throttle reads the middle: half speed and no zoom, where 0 (full throttle)
  // would zoom out for as long as it is plugged in.
  std::uint32_t dwZpos = 32768;
  std::uint32_t dwButtons = 0;
};

class IJoystick {
public:
  virtual ~IJoystick() = default;
  // Takes joystick number n (0 the first); false when there is none.
  virtual bool Capture(int number) = 0;
  // The current state; false when the captured joystick is gone (or none is captured).
  virtual bool Read(JOYINFOEX* info) = 0;
  virtual void Release() = 0;
};

// The joystick devices of a folder (tests give their own), named js0, js1, ...
std::unique_ptr<IJoystick> MakeLinuxJoystick(const QString& folder = QStringLiteral("/dev/input"));
