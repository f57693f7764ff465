#pragma once
// The blocks of the device configuration calls that the PTZ pages exchange with a camera: the
// cruise information (kind 0x20428, 672 bytes), the PTZ command block (kind 0xA0100007, 80 bytes)
// of the cruise operations, and the PTZ settings block (84 bytes) holding the speed. Little-endian.

#include <QByteArray>

#include <array>
#include <cstdint>

inline constexpr int kCruisePathCount = 5;
inline constexpr int kCruisePointCount = 32;

struct CRUISE_POINT {
  int position = 0, preset = 0, dwell = 0, speed = 0;
  bool Empty() const { return preset == 0 && dwell == 0 && speed == 0; }
};

struct CRUISE_INFO {
  bool cruising = false;
  int path = 0; // the path being cruised
  std::array<std::array<CRUISE_POINT, kCruisePointCount>, kCruisePathCount> paths{};
};

// The request of a read: zeros with the size and, at byte 4, the channel index.
QByteArray CruiseInfoRequest(int channelIndex);
// False when the block is shorter than 672 bytes.
bool ParseCruiseInfo(const QByteArray& block, CRUISE_INFO* info);

enum CruiseCommand {
  kCruiseAddPoint = 24,
  kCruiseDeletePoint = 25,
  kCruiseChangePoint = 27,
  kCruiseStart = 28,
  kCruiseStop = 29
};
// The dwell goes as its low byte: the block holds one byte for it.
QByteArray CruiseCommandBlock(int channelIndex, int command, int path, int position = 0,
                              int preset = 0, int dwell = 0, int speed = 0);

// The PTZ settings block with the channel index and speed put in; the other bytes as given (a
// block never filled becomes zeros with the size).
QByteArray PtzSettingsWithSpeed(QByteArray block, int channelIndex, int speed);
