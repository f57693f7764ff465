/*
 * Stores small integer states per GlobalID under the table's own mutex. Adding a key stores only a
 * null pointer; the first valid write allocates the record, and reads before it see zeros. A write
 * to an unknown key is dropped, so a late one cannot bring a removed record back.
 */
#include "device/DeviceIndex.h"

#include "device/ObjectRegistry.h"

// The caller holds m_mutex until it is done with the pointer, because a removal frees the record
// it points into.
const int* TDeviceIndex::Field(unsigned long globalId, int slot, int field, bool make) {
  if (slot < 0 || slot >= kDeviceIndexSlots || field < 0 || field >= kDeviceIndexFields)
    return nullptr;
  const auto found = m_records.find(globalId);
  if (found == m_records.end())
    return nullptr;
  if (!found->second && make)
    found->second = std::make_unique<Record>();
  const Record& record = found->second ? *found->second : kUnwritten;
  return &record[size_t(slot)][size_t(field)];
}

TDeviceIndex* CreateDeviceIndex() { return new TDeviceIndex; }

void DestroyDeviceIndex(TDeviceIndex* table) {
  if (GetDeviceIndex() == table)
    RegisterDeviceIndex(nullptr);
  delete table;
}

int AddDeviceIndex(TDeviceIndex* table, unsigned long globalId) {
  if (table) {
    std::lock_guard lock(table->m_mutex);
    table->m_records.try_emplace(globalId);
  }
  return 0;
}

int RemoveDeviceIndex(TDeviceIndex* table, unsigned long globalId) {
  if (!table)
    return -1;
  std::lock_guard lock(table->m_mutex);
  if (table->m_records.empty())
    return -1;
  // An unknown key in a table that has others still gives 0; only an empty or null table gives -1.
  table->m_records.erase(globalId);
  return 0;
}

int SetDeviceChannelFlag(unsigned long globalId, int slot, int field, int value) {
  return SetDeviceChannelFlag(GetDeviceIndex(), globalId, slot, field, value);
}

int SetDeviceChannelFlag(TDeviceIndex* table, unsigned long globalId, int slot, int field,
                         int value) {
  if (table) {
    std::lock_guard lock(table->m_mutex);
    // With make true the record is allocated before its address is taken, so the cast never leads
    // to a write into the constant kUnwritten.
    if (int* target = const_cast<int*>(table->Field(globalId, slot, field, true)))
      *target = value;
  }
  return 0;
}

int GetDeviceChannelFlag(TDeviceIndex* table, unsigned long globalId, int slot, int field,
                         int* out) {
  if (table && out) {
    std::lock_guard lock(table->m_mutex);
    if (const int* source = table->Field(globalId, slot, field, false))
      *out = *source;
  }
  return 0;
}
