/*
 * Maps the DVR calls onto SdkConnections, which keeps the handles, and turns its results into the
 * library's return values and output parameters.
 */
#include "adapters/HiDvrNet.h"

#include "adapters/SdkConnections.h"
#include "adapters/SdkText.h"

long HI_DVR_NET_Open_Device(const char* host, int port, const char* user, const char* password,
                            int* channelCount, int* typeCode, int* error, int) {
  int result = DevsimError::Failed;
  long handle = 0;
  QString h, u, p;
  // A text that does not convert or a port outside 1 to 65535 skips Open, leaving handle 0 and the
  // Failed result.
  if (FromSdkText(host, &h) && FromSdkText(user, &u) && FromSdkText(password, &p) && port >= 1 &&
      port <= 65535)
    handle = SdkConnections::Open(h, std::uint16_t(port), u, p, {16}, &result);
  if (error)
    *error = handle ? 0 : result;
  // After a failed open the outputs are still written, from a default DeviceInfo.
  const std::shared_ptr<DevsimSession> session = SdkConnections::Session(handle);
  const devsim::DeviceInfo info = session ? session->Info() : devsim::DeviceInfo{};
  if (channelCount)
    *channelCount = info.channels;
  if (typeCode)
    *typeCode = int(info.typeCode);
  return handle;
}

int HI_DVR_NET_Close_Device(long handle) {
  return SdkConnections::Remove(handle, true) ? 0 : DevsimError::NotLoggedIn;
}
