// The information platform's device reply is outside input: whatever its body holds, reading it
// into the fixed fields of the reply record must stay inside them and keep them terminated.
#include "devadmin/DeviceDomainInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DeviceDomainInfo reply{};
  ParseDeviceInfoReply(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &reply);
  const auto terminated = [](const auto& field) { return std::memchr(field, 0, sizeof field); };
  if (!terminated(reply.Text) || !terminated(reply.Status) || !terminated(reply.P2PID) ||
      !terminated(reply.IP) || !terminated(reply.DeviceSN))
    std::abort();
  return 0;
}
