#pragma once
// A channel of a DVR device; see DeviceChannel.h.

#include "device/DVRDevice.h"
#include "device/DeviceChannel.h"

class CDVRChannel : public TDeviceChannel<CDVRDevice> {
public:
  // The value belongs to the adapter layer; the default construction passes 0.
  CDVRChannel(const _tagDEV_DATA* data, int value) : TDeviceChannel(data), m_value(value) {}
  explicit CDVRChannel(int value = 0) : CDVRChannel(nullptr, value) {}
  CDVRChannel(const CDVRChannel&) = default;
  CDVRChannel& operator=(const CDVRChannel&) = default;
  ~CDVRChannel() override = default;

protected:
  int m_value;
};
