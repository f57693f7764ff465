// What a device calling in sends is outside input: whatever the bytes, the back-connect record
// parser reads only what it was given, keeps the name inside its field and makes rows no longer
// than the list shows.
#include "devadmin/FoundDeviceRules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  BACKCONNECT_DEVICE device;
  const bool parsed = ParseBackConnectRecord(bytes, &device);
  if (parsed != (size >= std::size_t(kBackConnectMinBytes)))
    std::abort();
  if (parsed) {
    const QStringList texts = BackConnectRowTexts(device, 1);
    if (texts.size() != kFoundColumnCount || device.name.size() > 32 || texts[kFoundIp].size() > 15)
      std::abort();
  }
  return 0;
}
