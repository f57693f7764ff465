#pragma once
// A channel of an XM device; see DeviceChannel.h.

#include "device/DeviceChannel.h"
#include "device/XMDevice.h"

class CXMChannel : public TDeviceChannel<CXMDevice> {
public:
  explicit CXMChannel(const _tagDEV_DATA* data) : TDeviceChannel(data) {}
  CXMChannel(const CXMChannel&) = default;
  CXMChannel& operator=(const CXMChannel&) = default;
  ~CXMChannel() override = default;
};
