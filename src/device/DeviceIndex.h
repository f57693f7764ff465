#pragma once
// The channel-state table: one record per device or channel object, keyed by its GlobalID, of 32
// slots with 8 integer fields each, all 0 when the record is added. The login threads and the
// recording code write fields with the object's GlobalID and the channel number as the slot:
// field 0 is 1 after a requested channel open succeeded and 0 after it failed, field 2 is 2 when
// local recording started, field 3 is 1 when alarm recording started.
//
// The table has its own lock, taken by every function, so a record is never freed while another
// thread writes it. Slots outside 0 to 31, fields above 7 and unknown keys are ignored.

#include <array>
#include <memory>
#include <mutex>
#include <unordered_map>

inline constexpr int kDeviceIndexSlots = 32;
inline constexpr int kDeviceIndexFields = 8;

class TDeviceIndex {
private:
  using Record = std::array<std::array<int, kDeviceIndexFields>, kDeviceIndexSlots>;

  friend int AddDeviceIndex(TDeviceIndex*, unsigned long);
  friend int RemoveDeviceIndex(TDeviceIndex*, unsigned long);
  friend int GetDeviceChannelFlag(TDeviceIndex*, unsigned long, int, int, int*);
  friend int SetDeviceChannelFlag(TDeviceIndex*, unsigned long, int, int, int);

  // The field of a listed key, null for an unknown key or a field outside the record. A record is
  // made at its first write (make); until then its fields read as the zeros of kUnwritten.
  const int* Field(unsigned long globalId, int slot, int field, bool make);

  std::mutex m_mutex;
  // Thousands of objects are listed, few ever written: null stands for a record of zeros.
  std::unordered_map<unsigned long, std::unique_ptr<Record>> m_records;
  static constexpr Record kUnwritten{};
};

TDeviceIndex* CreateDeviceIndex();
// Frees the table and every record; unregisters it when it is the registered one. Call it only
// when no thread writes the table any more.
void DestroyDeviceIndex(TDeviceIndex* table);

// Adds a record for the key unless one exists; 0.
int AddDeviceIndex(TDeviceIndex* table, unsigned long globalId);
// Removes the key's record when there is one: 0, or -1 for a missing or empty table.
int RemoveDeviceIndex(TDeviceIndex* table, unsigned long globalId);
// Writes a field in the registered table (RegisterDeviceIndex); 0.
int SetDeviceChannelFlag(unsigned long globalId, int slot, int field, int value);
int SetDeviceChannelFlag(TDeviceIndex* table, unsigned long globalId, int slot, int field,
                         int value);
// Stores a field in out; out stays unchanged when the field is ignored. 0.
int GetDeviceChannelFlag(TDeviceIndex* table, unsigned long globalId, int slot, int field,
                         int* out);
