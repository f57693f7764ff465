/*
 * Builds and reads the fixed-size binary blocks of the camera's PTZ calls. The builders start from
 * zeros, put the block's own size at byte 0 and the channel index at byte 4, then their fields at
 * fixed offsets.
 */
#include "liveview/CruiseBlocks.h"

#include "adapters/ZelkSdk.h"

#include <cstring>

namespace {

// memcpy copies the host's byte order, so the blocks are little-endian only on a little-endian
// host.
void PutI32(QByteArray& b, int offset, std::int32_t v) { std::memcpy(b.data() + offset, &v, 4); }

std::int32_t GetI32(const QByteArray& b, int offset) {
  std::int32_t v;
  std::memcpy(&v, b.constData() + offset, 4);
  return v;
}

} // namespace

QByteArray CruiseInfoRequest(int channelIndex) {
  QByteArray block(ZELK_CRUISE_INFO_SIZE, '\0');
  PutI32(block, 0, ZELK_CRUISE_INFO_SIZE);
  PutI32(block, 4, channelIndex);
  return block;
}

bool ParseCruiseInfo(const QByteArray& block, CRUISE_INFO* info) {
  if (block.size() < ZELK_CRUISE_INFO_SIZE)
    return false;
  // Read as unsigned bytes, so that a preset of 200 does not turn negative.
  const auto* b = reinterpret_cast<const std::uint8_t*>(block.constData());
  info->cruising = b[8] != 0;
  info->path = b[9];
  for (int p = 0; p < kCruisePathCount; ++p)
    for (int i = 0; i < kCruisePointCount; ++i) {
      // Each path takes 132 bytes: 4 skipped here, then 32 points of 4. Path 1, point 2 is at 12 +
      // 132 + 4 + 8 = 156.
      const int at = 12 + 132 * p + 4 + 4 * i;
      info->paths[size_t(p)][size_t(i)] = {b[at], b[at + 1], b[at + 2], b[at + 3]};
    }
  return true;
}

QByteArray CruiseCommandBlock(int channelIndex, int command, int path, int position, int preset,
                              int dwell, int speed) {
  QByteArray block(ZELK_PTZ_COMMAND_SIZE, '\0');
  PutI32(block, 0, ZELK_PTZ_COMMAND_SIZE);
  PutI32(block, 4, channelIndex);
  PutI32(block, 8, command);
  PutI32(block, 12, path);
  block[16] = char(position);
  block[17] = char(preset);
  // A dwell of 300 (0x12C) is stored as 0x2C, 44.
  block[18] = char(dwell & 0xFF);
  block[19] = char(speed);
  return block;
}

QByteArray PtzSettingsWithSpeed(QByteArray block, int channelIndex, int speed) {
  // A size field of 0 marks a block never filled.
  if (block.size() < ZELK_PTZ_PARAM_SIZE || GetI32(block, 0) == 0) {
    block = QByteArray(ZELK_PTZ_PARAM_SIZE, '\0');
    PutI32(block, 0, ZELK_PTZ_PARAM_SIZE);
  }
  PutI32(block, 4, channelIndex);
  block[40] = char(speed); // one byte; the three after it are the device's
  return block;
}
