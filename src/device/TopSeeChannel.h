#pragma once
// A channel of a TopSee device; see DeviceChannel.h.

#include "device/DeviceChannel.h"
#include "device/TopSeeDevice.h"

class CTopSeeChannel : public TDeviceChannel<CTopSeeDevice> {
public:
  explicit CTopSeeChannel(const _tagDEV_DATA* data) : TDeviceChannel(data) {}
  CTopSeeChannel(const CTopSeeChannel&) = default;
  CTopSeeChannel& operator=(const CTopSeeChannel&) = default;
  ~CTopSeeChannel() override = default;
};
