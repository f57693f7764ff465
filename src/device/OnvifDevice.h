#pragma once
// ONVIF devices (type 256). The adapter layer supplies the operations that speak to them.

#include "device/IDevice.h"

class COnvifDevice : public CIDevice {
public:
  explicit COnvifDevice(const _tagDEV_DATA* data) : CIDevice(data) {}
  COnvifDevice(const COnvifDevice&) = default;
  COnvifDevice& operator=(const COnvifDevice&) = default;
  ~COnvifDevice() override = default;

  // This family tracks alarm recording on the record stream.
  int IsAlarmRecording(long channel) const override {
    return IsAlarmRecordingOnRecordStream(channel);
  }

  // The thread routine that runs a device's timer work; the adapter layer defines it.
  static unsigned int Thread_ProcTimer(void* device);
};
