/*
 * Turns the event stream of a Linux joystick device into a current state that can be polled.
 * Capture opens the device without blocking, Read takes in the events queued since the last call
 * and copies out the state they add up to, and Release closes it. The state lives between calls
 * because the device reports changes only.
 */
#include "platform/Joystick.h"

#include <QByteArray>

#include <linux/joystick.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// joydev axes run -32767..32767 with the centre at 0.
std::uint32_t AxisValue(int value) { return std::uint32_t(std::clamp(value + 32768, 0, 65535)); }

class LinuxJoystick : public IJoystick {
public:
  explicit LinuxJoystick(QString folder) : m_folder(std::move(folder)) {}
  ~LinuxJoystick() override { Release(); }

  bool Capture(int number) override {
    // Frees the joystick held before, so Capture may be called again to switch; after a failure
    // none is held.
    Release();
    const QByteArray path = (m_folder + QStringLiteral("/js%1").arg(number)).toLocal8Bit();
    m_fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    m_state = JOYINFOEX{};
    return m_fd >= 0;
  }

  // Reads until the queue is empty (EAGAIN), so the answer is the newest position and not the
  // oldest unread one. On failure info stays untouched.
  bool Read(JOYINFOEX* info) override {
    if (m_fd < 0)
      return false;
    js_event event;
    for (;;) {
      const ssize_t n = ::read(m_fd, &event, sizeof event);
      if (n == ssize_t(sizeof event)) {
        Apply(event);
        continue;
      }
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0 && errno == EAGAIN)
        break;
      return false; // unplugged (ENODEV), or a short read that no joystick gives
    }
    *info = m_state;
    return true;
  }

  void Release() override {
    if (m_fd >= 0)
      ::close(m_fd);
    m_fd = -1;
  }

private:
  void Apply(const js_event& event) {
    // After opening, the driver reports the starting position as events marked JS_EVENT_INIT.
    // Dropping the mark lets them set the state like real movements.
    const int type = event.type & ~JS_EVENT_INIT;
    if (type == JS_EVENT_AXIS) {
      // The shift by 32768 maps -32767 to 1, the centre 0 to 32768 and 32767 to 65535. Axes above
      // 2 are ignored.
      if (event.number == 0)
        m_state.dwXpos = AxisValue(event.value);
      else if (event.number == 1)
        m_state.dwYpos = AxisValue(event.value);
      else if (event.number == 2)
        m_state.dwZpos = AxisValue(event.value);
    } else if (type == JS_EVENT_BUTTON && event.number < 32) {
      // Button 3 owns bit 8. The limit of 32 above keeps the shift within the mask's width.
      const std::uint32_t bit = 1u << event.number;
      m_state.dwButtons = event.value ? m_state.dwButtons | bit : m_state.dwButtons & ~bit;
    }
  }

  QString m_folder;
  int m_fd = -1;
  JOYINFOEX m_state;
};

} // namespace

std::unique_ptr<IJoystick> MakeLinuxJoystick(const QString& folder) {
  return std::make_unique<LinuxJoystick>(folder);
}
