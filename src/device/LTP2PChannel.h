#pragma once
// A channel of an LT P2P device; see DeviceChannel.h.

#include "device/DeviceChannel.h"
#include "device/LTP2PDevice.h"

class CLTP2PChannel : public TDeviceChannel<CLTP2PDevice> {
public:
  // The value belongs to the adapter layer; the default construction passes 0.
  CLTP2PChannel(const _tagDEV_DATA* data, int value) : TDeviceChannel(data), m_value(value) {}
  explicit CLTP2PChannel(int value = 0) : CLTP2PChannel(nullptr, value) {}
  CLTP2PChannel(const CLTP2PChannel&) = default;
  CLTP2PChannel& operator=(const CLTP2PChannel&) = default;
  ~CLTP2PChannel() override = default;

protected:
  int m_value;
};
