#pragma once
// One work item that an adapter hands to a device's login thread (CIDevice::HandOverWork): its
// kind, the channel open it asks for or the adapter's own task, and a completion of its own.
//
// The item is carried out once, by whoever takes it from the device first: the login thread
// (CIDevice::TakeWork) or the adapter, withdrawing an item that no thread took in time
// (CIDevice::WithdrawWork). The waiter reads the result of that one open, never a signal that an
// earlier item left behind. Both sides hold the item by shared pointer, so a late taker never
// outlives it.

#include "device/DeviceTypes.h"
#include "platform/WinTypes.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

class TDeviceWork {
public:
  TDeviceWork(unsigned long type, std::optional<OPEN_CHANNEL_WORK> open)
      : m_type(type), m_open(open) {}
  explicit TDeviceWork(std::function<int()> task)
      : m_type(WORK_ADAPTER_TASK), m_task(std::move(task)) {}
  TDeviceWork(const TDeviceWork&) = delete;
  TDeviceWork& operator=(const TDeviceWork&) = delete;

  unsigned long Type() const { return m_type; }
  // The window and channel of an open; null when the item carries none.
  const OPEN_CHANNEL_WORK* Open() const { return m_open ? &*m_open : nullptr; }
  // Runs the adapter's task and finishes the item with its result; 0 when it carries none.
  int RunTask();

  // Records the result and releases the waiters; only the first call counts.
  void Finish(int result);
  // True when the item was finished within timeoutMs (INFINITE: waits until it is).
  bool Wait(DWORD timeoutMs);
  int Result() const;

private:
  const unsigned long m_type;
  const std::optional<OPEN_CHANNEL_WORK> m_open;
  const std::function<int()> m_task;
  mutable std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_finished = false;
  int m_result = 0;
};
