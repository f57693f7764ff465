#pragma once
// A channel of a TUTK P2P device; see DeviceChannel.h.

#include "device/DeviceChannel.h"
#include "device/TUTKP2PDevice.h"

class CTUTKP2PChannel : public TDeviceChannel<CTUTKP2PDevice> {
public:
  // The value belongs to the adapter layer; the default construction passes 0.
  CTUTKP2PChannel(const _tagDEV_DATA* data, int value) : TDeviceChannel(data), m_value(value) {}
  explicit CTUTKP2PChannel(int value = 0) : CTUTKP2PChannel(nullptr, value) {}
  CTUTKP2PChannel(const CTUTKP2PChannel&) = default;
  CTUTKP2PChannel& operator=(const CTUTKP2PChannel&) = default;
  ~CTUTKP2PChannel() override = default;

protected:
  int m_value;
};
