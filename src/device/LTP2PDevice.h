#pragma once
// LT P2P devices (type 288). The adapter layer supplies the operations that speak to them.

#include "device/IDevice.h"

class CLTP2PDevice : public CIDevice {
public:
  explicit CLTP2PDevice(const _tagDEV_DATA* data) : CIDevice(data) {}
  CLTP2PDevice(const CLTP2PDevice&) = default;
  CLTP2PDevice& operator=(const CLTP2PDevice&) = default;
  ~CLTP2PDevice() override = default;
};
