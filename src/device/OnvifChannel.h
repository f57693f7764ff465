#pragma once
// A channel of an ONVIF device; see DeviceChannel.h.

#include "device/DeviceChannel.h"
#include "device/OnvifDevice.h"

class COnvifChannel : public TDeviceChannel<COnvifDevice> {
public:
  explicit COnvifChannel(const _tagDEV_DATA* data) : TDeviceChannel(data) {}
  COnvifChannel(const COnvifChannel&) = default;
  COnvifChannel& operator=(const COnvifChannel&) = default;
  ~COnvifChannel() override = default;
};
