#pragma once
// The system's own network video devices (type 64). The adapter layer supplies the operations that
// speak to them.

#include "device/IDevice.h"

class CVornDevice : public CIDevice {
public:
  explicit CVornDevice(const _tagDEV_DATA* data) : CIDevice(data) {}
  CVornDevice(const CVornDevice&) = default;
  CVornDevice& operator=(const CVornDevice&) = default;
  ~CVornDevice() override = default;

  // This family tracks alarm recording on the record stream.
  int IsAlarmRecording(long channel) const override {
    return IsAlarmRecordingOnRecordStream(channel);
  }

  // Fills the colour ranges the device supports; the adapter layer defines it.
  static int GetShowParamSupport(void* support);
};
