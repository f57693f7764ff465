#pragma once
// XM devices (type 22). The adapter layer supplies the operations that speak to them.

#include "device/IDevice.h"

class CXMDevice : public CIDevice {
public:
  explicit CXMDevice(const _tagDEV_DATA* data) : CIDevice(data) {}
  CXMDevice(const CXMDevice&) = default;
  CXMDevice& operator=(const CXMDevice&) = default;
  ~CXMDevice() override = default;

  // This family tracks alarm recording on the record stream.
  int IsAlarmRecording(long channel) const override {
    return IsAlarmRecordingOnRecordStream(channel);
  }

  // Starts the family's SDK once per process; the adapter layer defines it.
  static int InitXMNetSdk();
};
