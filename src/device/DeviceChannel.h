#pragma once
// What every channel class adds to its family's device class: the device that owns the channel's
// stream, and the connection properties answered from that device. Per-channel operations are
// called on that device with the channel's number. Until a channel is linked it answers from
// its own record.

#include "device/IDevice.h"

template <class Device> class TDeviceChannel : public Device {
public:
  using Device::Device;
  TDeviceChannel(const TDeviceChannel& other) : Device(other), m_parent(other.m_parent.load()) {}
  TDeviceChannel& operator=(const TDeviceChannel& other) {
    Device::operator=(other);
    m_parent.store(other.m_parent.load());
    return *this;
  }

  CIDevice* GetParentDevice() const override { return m_parent.load(); }
  // 1 when linked to the device; a channel is never its own parent.
  int SetParentDevice(CIDevice* device) override {
    if (device == this)
      return 0;
    m_parent.store(device);
    return device ? 1 : 0;
  }

  UINT GetParentDevID() const override {
    const CIDevice* parent = m_parent.load();
    return parent ? parent->GetDevID() : Device::GetParentDevID();
  }
  int GetHostNameType() const override {
    const CIDevice* parent = m_parent.load();
    return parent ? parent->GetHostNameType() : Device::GetHostNameType();
  }
  UINT GetParentRegionID() const override {
    const CIDevice* parent = m_parent.load();
    return parent ? parent->GetParentRegionID() : Device::GetParentRegionID();
  }
  QString GetHostName() const override {
    const CIDevice* parent = m_parent.load();
    return parent ? parent->GetHostName() : Device::GetHostName();
  }
  QString GetP2PID() const override {
    const CIDevice* parent = m_parent.load();
    return parent ? parent->GetP2PID() : Device::GetP2PID();
  }
  long GetRTSPPort() const override {
    const CIDevice* parent = m_parent.load();
    return parent ? parent->GetRTSPPort() : Device::GetRTSPPort();
  }
  long GetHTTPPort() const override {
    const CIDevice* parent = m_parent.load();
    return parent ? parent->GetHTTPPort() : Device::GetHTTPPort();
  }
  QString GetUserNameW() const override {
    const CIDevice* parent = m_parent.load();
    return parent ? parent->GetUserNameW() : Device::GetUserNameW();
  }
  QString GetPassword() const override {
    const CIDevice* parent = m_parent.load();
    return parent ? parent->GetPassword() : Device::GetPassword();
  }

  // A linked channel answers for itself whatever number it is given (callers pass 0): its
  // device's state of the channel's own number.
  int IsPlaying(long channel) const override {
    const CIDevice* parent = m_parent.load();
    return parent ? parent->IsPlaying(Own()) : Device::IsPlaying(channel);
  }
  int IsRecording(long channel) const override {
    const CIDevice* parent = m_parent.load();
    return parent ? parent->IsRecording(Own()) : Device::IsRecording(channel);
  }
  CONNECT_STATE GetConnectState(long channel) override {
    CIDevice* parent = m_parent.load();
    return parent ? parent->GetConnectState(Own()) : Device::GetConnectState(channel);
  }

private:
  long Own() const { return long(this->GetChannelNumber()); }

  std::atomic<CIDevice*> m_parent{nullptr};
};
