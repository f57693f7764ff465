#pragma once
// Generic DVRs (type 16). The adapter layer supplies the operations that speak to them.

#include "device/IDevice.h"

class CDVRDevice : public CIDevice {
public:
  explicit CDVRDevice(const _tagDEV_DATA* data) : CIDevice(data) {}
  CDVRDevice(const CDVRDevice&) = default;
  CDVRDevice& operator=(const CDVRDevice&) = default;
  ~CDVRDevice() override = default;

  // Mutes (1) or unmutes (0) the preview sound of channel index 0 to 31; the adapter layer
  // defines it.
  static void SetSoundState(int channelIndex, int muted);
};
