// Any text a device answers may reach the QR encoder: it must encode or fail cleanly, never step
// outside its fixed arrays, and a symbol it makes must be whole.
#include "wizard/QrEncoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2)
    return 0;
  const int level = data[0] & 3;
  const int mask = (data[0] >> 2 & 7) - 1; // -1 .. 6; 7 comes with the version byte below
  const int version = data[1] % 41;
  const bool autoExtend = data[1] & 0x80;
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  auto encoder = std::make_unique<TQrEncoder>();
  if (!encoder->Encode(level, version, autoExtend, data[1] & 0x40 ? 7 : mask, text.c_str()))
    return 0;
  const int v = encoder->Version();
  if (v < 1 || v > 40 || encoder->SymbolSize() != 17 + 4 * v ||
      (version != 0 && !autoExtend && v != version) || encoder->Module(8, 4 * v + 9) != 1)
    std::abort();
  return 0;
}
