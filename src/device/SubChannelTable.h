#pragma once
// The channel objects of a device, by index 0 to 31: the table of a video server and of the
// device families that register their channels (SetSubChannel).

#include "device/DeviceTypes.h"

#include <atomic>

class CIDevice;

class TSubChannelTable {
public:
  TSubChannelTable() = default;
  TSubChannelTable(const TSubChannelTable& other) { CopyFrom(other); }
  TSubChannelTable& operator=(const TSubChannelTable& other) {
    if (this != &other)
      CopyFrom(other);
    return *this;
  }

  // The channel at index 0 to 31, null outside that range.
  CIDevice* Get(int index) const;
  // Index -1 appends after the stored ones, an explicit index 0 to 31 overwrites; 0 when stored,
  // -1 when the table is full or the index is out of range. Every store counts, overwrites too.
  long Set(CIDevice* channel, int index);
  void Clear();

private:
  void CopyFrom(const TSubChannelTable& other);

  std::atomic<int> m_count{0};
  std::atomic<CIDevice*> m_channels[kMaxChannels]{};
};
