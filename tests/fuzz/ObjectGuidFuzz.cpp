// GUID texts come back from the database and the map files: any text must either parse into the
// object it names exactly or be refused, and the splitter must take anything.
#include "device/DeviceIdentity.h"
#include "device/DeviceTypes.h"
#include "device/URID.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString text = QString::fromUtf8(bytes);
  if (const auto guid = ParseObjectGuid(text)) {
    const QString again = guid->Type == DEVTYPE_CHANNEL
                              ? ChannelGuidText(guid->DevID, guid->ChannelID)
                              : DeviceGuidText(guid->Type, guid->DevID);
    if (again != text)
      std::abort();
  }
  URID id;
  id.Parse(bytes);
  if (id.GetWhole() != bytes)
    std::abort();
  return 0;
}
