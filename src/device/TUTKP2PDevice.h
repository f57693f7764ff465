#pragma once
// TUTK P2P devices (type 128). The adapter layer supplies the operations that speak to them.

#include "device/IDevice.h"

class CTUTKP2PDevice : public CIDevice {
public:
  explicit CTUTKP2PDevice(const _tagDEV_DATA* data) : CIDevice(data) {}
  CTUTKP2PDevice(const CTUTKP2PDevice&) = default;
  CTUTKP2PDevice& operator=(const CTUTKP2PDevice&) = default;
  ~CTUTKP2PDevice() override = default;
};
