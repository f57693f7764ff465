/*
 * Carries module commands through the SDK's general configuration calls by packing a header and
 * any data into one temporary buffer. Both calls write the header first; the get then reads its
 * answer from the start of that buffer, while the set reads only the result field.
 */
#include "devadmin/ModulePassThrough.h"

#include "adapters/ZelkSdk.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kHeaderSize = ZELK_MODULE_HEADER_SIZE;
constexpr int kCommandExtra = 35;
constexpr int kExtraSize = 72;
// Room the device may use beyond the data asked for.
constexpr int kGetSlack = 1036;

// Fields go in with memcpy at fixed offsets 0, 4, 8 and 10, so neither padding nor buffer
// alignment matters.
void WriteHeader(char* buffer, int length, long argument, int command) {
  const std::int32_t size = length;
  const std::int32_t arg = std::int32_t(argument);
  const std::uint16_t cmd = std::uint16_t(command);
  const std::uint16_t result = 0;
  std::memcpy(buffer, &size, 4);
  std::memcpy(buffer + 4, &arg, 4);
  std::memcpy(buffer + 8, &cmd, 2);
  std::memcpy(buffer + 10, &result, 2);
}

} // namespace

int ModuleConfigGet(long handle, int command, long argument, void* out, int length) {
  if (!out || length < 0)
    return 0;
  std::vector<char> buffer(size_t(length) + kGetSlack, '\0');
  WriteHeader(buffer.data(), length, argument, command);
  // The argument is then an address that must have 72 readable bytes. The slack holds them even
  // for length 0, as 12 + 72 = 84 is below 1036.
  if (command == kCommandExtra && argument)
    std::memcpy(buffer.data() + kHeaderSize, reinterpret_cast<const void*>(argument), kExtraSize);
  if (ZELK_GetServerConfig(handle, ZELK_CFG_MODULE_GET, buffer.data(), unsigned(length)) != 0)
    return 0;
  std::memcpy(out, buffer.data(), size_t(length));
  return 1;
}

int ModuleConfigSet(long handle, int command, long argument, const void* data, int length) {
  if (length < 0 || (length > 0 && !data))
    return 0;
  std::vector<char> buffer(size_t(length) + kHeaderSize, '\0');
  WriteHeader(buffer.data(), length, argument, command);
  if (length > 0)
    std::memcpy(buffer.data() + kHeaderSize, data, size_t(length));
  ZELK_SetServerConfig(handle, ZELK_CFG_MODULE_SET, buffer.data(), unsigned(buffer.size()));
  std::int16_t result = 0;
  std::memcpy(&result, buffer.data() + 10, 2);
  return result;
}
