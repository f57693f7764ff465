#pragma once
// Steering a camera from continuous inputs (joystick, arrow keys): a vector drive that turns an
// (x, y) deflection into direction commands, and the lens controls (zoom, iris, focus) that turn
// a held input into one command a second and its release into one stop. The state is one for the
// whole program, so input for one channel and then another continues the same state.
//
// Times are ticks of the system clock in milliseconds, 64-bit, so no wrap ever stops a repeat.

#include <cstdint>
#include <functional>

class CDeviceBase;

// A PTZ command for the channel being driven: (command, param1, param2).
using PtzSender = std::function<void(int command, int param1, int param2)>;

enum class PtzLens { ZoomIn, ZoomOut, IrisClose, IrisOpen, FocusPlus, FocusMinus, Count };

class CPtzDrive {
public:
  static constexpr int kDirectionSpeed = 32;
  static constexpr int kDeadBand = 5;
  static constexpr std::int64_t kRepeatMs = 1000;

  void DriveByVector(int x, int y, std::int64_t now, const PtzSender& send);
  // The vector drive, then the iris-close control with buttons[0] and iris-open with buttons[1].
  void DriveWithButtons(int x, int y, const int buttons[2], std::int64_t now,
                        const PtzSender& send);
  void Lens(PtzLens control, int on, std::int64_t now, const PtzSender& send);

  bool Moving() const { return m_moving; }

private:
  struct LensState {
    bool active = false;
    int last = 0;
    std::int64_t at = 0;
  };
  bool m_moving = false;
  int m_lastX = 0, m_lastY = 0;
  std::int64_t m_at = 0;
  LensState m_lens[int(PtzLens::Count)];
};

// The program's one drive state.
CPtzDrive& PtzDriveState();

// The drive for a channel of the device tree: commands go to PTZCommand of its parent device
// with the channel's number; no channel (or no parent) does nothing.
void PtzDriveByVector(CDeviceBase* channel, int x, int y);
void PtzDriveWithButtons(CDeviceBase* channel, int x, int y, const int buttons[2]);
void PtzLensControl(CDeviceBase* channel, PtzLens control, int on);
