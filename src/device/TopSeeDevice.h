#pragma once
// TopSee devices (type 18). The adapter layer supplies the operations that speak to them.

#include "device/IDevice.h"

class CTopSeeDevice : public CIDevice {
public:
  explicit CTopSeeDevice(const _tagDEV_DATA* data) : CIDevice(data) {}
  CTopSeeDevice(const CTopSeeDevice&) = default;
  CTopSeeDevice& operator=(const CTopSeeDevice&) = default;
  ~CTopSeeDevice() override = default;

  // This family tracks alarm recording on the record stream.
  int IsAlarmRecording(long channel) const override {
    return IsAlarmRecordingOnRecordStream(channel);
  }
};
