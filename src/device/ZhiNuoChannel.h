#pragma once
// A channel of a ZhiNuo device; see DeviceChannel.h.

#include "device/DeviceChannel.h"
#include "device/ZhiNuoDevice.h"

class CZhiNuoChannel : public TDeviceChannel<CZhiNuoDevice> {
public:
  explicit CZhiNuoChannel(const _tagDEV_DATA* data) : TDeviceChannel(data) {}
  CZhiNuoChannel(const CZhiNuoChannel&) = default;
  CZhiNuoChannel& operator=(const CZhiNuoChannel&) = default;
  ~CZhiNuoChannel() override = default;
};
