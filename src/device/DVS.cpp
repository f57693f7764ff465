#include "device/DVS.h"

CDVS::CDVS() : CDVS(nullptr) {}

CDVS::CDVS(const _tagDEV_DATA* data) : CIDevice(data) { m_data.DevType = DEVTYPE_DVS; }

CDVS::CDVS(const CDVS& other) : CIDevice(other) { CopyChannels(other); }

CDVS& CDVS::operator=(const CDVS& other) {
  if (this != &other) {
    CIDevice::operator=(other);
    CopyChannels(other);
  }
  return *this;
}

CDVS::~CDVS() = default;

void CDVS::CopyChannels(const CDVS& other) {
  m_count.store(other.m_count.load());
  for (int i = 0; i < kMaxChannels; ++i)
    m_channels[i].store(other.m_channels[i].load());
}

CIDevice* CDVS::GetSubChannel(int index) const {
  return index >= 0 && index < kMaxChannels ? m_channels[index].load() : nullptr;
}

long CDVS::SetSubChannel(CIDevice* channel, int index) {
  const int count = m_count.load();
  if (index == -1) {
    // Overwrites count as stores, so the count can pass the table's end.
    if (count >= kMaxChannels)
      return -1;
    index = count;
  } else if (index < 0 || index >= kMaxChannels) {
    return -1;
  }
  m_channels[index].store(channel);
  m_count.store(count + 1);
  return 0;
}

void CDVS::ResetChannelState() {
  CIDevice::ResetChannelState();
  for (auto& channel : m_channels)
    channel.store(nullptr);
  m_count.store(0);
}
