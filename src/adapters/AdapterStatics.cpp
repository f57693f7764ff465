// The static members of the device classes that the adapter layer defines.
#include "adapters/DeviceEvents.h"
#include "adapters/DevsimDevice.h"
#include "device/DVRDevice.h"
#include "device/OnvifDevice.h"
#include "device/VornDevice.h"
#include "device/XMDevice.h"
#include "device/ZhiNuoDevice.h"

#include <array>
#include <atomic>
#include <cstring>

namespace {
std::array<std::atomic<int>, kMaxChannels> g_dvrMuted{};
} // namespace

// Nothing to start: every session starts its own threads when its device logs in.
void CIDevice::InitalDeviceInterface(HWND) {}

void CIDevice::ReleaseDeviceInterface() { DevsimDevice::ReleaseAll(); }

void CIDevice::st_messageCallback(DEVICE_MESSAGE_CALLBACK callback) {
  SetDeviceMessageCallback(callback);
}

// The record: 32-bit integers, the minimum and maximum of brightness at bytes 8 and 12, of hue at
// 16 and 20, of saturation at 24 and 28 and of contrast at 32 and 36; the rest of its 80 bytes is
// zero. The simulated devices take 0 to 255 for all four.
int CVornDevice::GetShowParamSupport(void* support) {
  if (!support)
    return 0;
  std::int32_t record[20] = {};
  for (int i = 0; i < 4; ++i) {
    record[2 + 2 * i] = 0;
    record[3 + 2 * i] = 255;
  }
  std::memcpy(support, record, sizeof record);
  return 1;
}

int CXMDevice::InitXMNetSdk() { return 1; }

int CZhiNuoDevice::InitZhiNuoNetSdk(TDeviceCache*) { return 1; }

// Only a channel whose audio is open is heard, and the grid opens one at a time: nothing to mute
// here; the state is kept.
void CDVRDevice::SetSoundState(int channelIndex, int muted) {
  if (channelIndex >= 0 && channelIndex < kMaxChannels)
    g_dvrMuted[size_t(channelIndex)] = muted ? 1 : 0;
}

unsigned int COnvifDevice::Thread_ProcTimer(void*) { return 0; }
