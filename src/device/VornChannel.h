#pragma once
// A channel of a Vorn device; see DeviceChannel.h.

#include "device/DeviceChannel.h"
#include "device/VornDevice.h"

class CVornChannel : public TDeviceChannel<CVornDevice> {
public:
  explicit CVornChannel(const _tagDEV_DATA* data) : TDeviceChannel(data) {}
  CVornChannel(const CVornChannel&) = default;
  CVornChannel& operator=(const CVornChannel&) = default;
  ~CVornChannel() override = default;
};
