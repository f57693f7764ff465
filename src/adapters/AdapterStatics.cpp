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

// The record is the adapter's: four entries {supported, minimum, maximum, default} of 32-bit
// integers for brightness, contrast, saturation and hue; the rest of its 80 bytes is zero.
int CVornDevice::GetShowParamSupport(void* support) {
  if (!support)
    return 0;
  std::int32_t record[20] = {};
  for (int i = 0; i < 4; ++i) {
    record[4 * i] = 1;
    record[4 * i + 1] = 0;
    record[4 * i + 2] = 255;
    record[4 * i + 3] = 128;
  }
  std::memcpy(support, record, sizeof record);
  return 1;
}

int CXMDevice::InitXMNetSdk() { return 1; }

int CZhiNuoDevice::InitZhiNuoNetSdk(TDeviceCache*) { return 1; }

// Preview sound is not played by the simulated devices; the state is kept for when it is.
void CDVRDevice::SetSoundState(int channelIndex, int muted) {
  if (channelIndex >= 0 && channelIndex < kMaxChannels)
    g_dvrMuted[size_t(channelIndex)] = muted ? 1 : 0;
}

unsigned int COnvifDevice::Thread_ProcTimer(void*) { return 0; }
