#pragma once
// ZhiNuo devices (type 20). The adapter layer supplies the operations that speak to them.

#include "device/IDevice.h"

class TDeviceCache;

class CZhiNuoDevice : public CIDevice {
public:
  explicit CZhiNuoDevice(const _tagDEV_DATA* data) : CIDevice(data) {}
  CZhiNuoDevice(const CZhiNuoDevice&) = default;
  CZhiNuoDevice& operator=(const CZhiNuoDevice&) = default;
  ~CZhiNuoDevice() override = default;

  // This family tracks alarm recording on the record stream.
  int IsAlarmRecording(long channel) const override {
    return IsAlarmRecordingOnRecordStream(channel);
  }

  // Starts the family's SDK once per process with the device cache; the adapter layer defines it.
  static int InitZhiNuoNetSdk(TDeviceCache* cache);
};
