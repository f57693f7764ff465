/*
 * Holds channel pointers without owning them; each slot is atomic, but Set, Clear and CopyFrom are
 * not atomic as a whole.
 */
#include "device/SubChannelTable.h"

CIDevice* TSubChannelTable::Get(int index) const {
  return index >= 0 && index < kMaxChannels ? m_channels[index].load() : nullptr;
}

long TSubChannelTable::Set(CIDevice* channel, int index) {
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
  // Two stores at index 0 bring the count to 2, so the next append goes to index 2.
  m_count.store(count + 1);
  return 0;
}

void TSubChannelTable::Clear() {
  for (auto& channel : m_channels)
    channel.store(nullptr);
  m_count.store(0);
}

void TSubChannelTable::CopyFrom(const TSubChannelTable& other) {
  m_count.store(other.m_count.load());
  for (int i = 0; i < kMaxChannels; ++i)
    m_channels[i].store(other.m_channels[i].load());
}
