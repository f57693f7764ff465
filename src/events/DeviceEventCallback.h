#pragma once
// The device-event callback that start-up registers with the device adapters, once, as its last
// step. It runs on the adapters' threads, never touches a device object, a window or the
// database, and only posts the device-event messages (DeviceEventMessages.h) to the main window.
//
// The text an event carries (a record or snapshot file name) is copied into the posted message,
// so no pointer into an adapter's buffer outlives the call; the handler reads it as lParam, a
// NUL-terminated byte string. Events of every other code post lParam 0: their data is of no
// known form, and no handler reads it.

#include "platform/WinTypes.h"

#include <cstdint>
#include <optional>

// What the callback does with one device code.
struct DeviceEventRoute {
  UINT message = 0;       // the message posted
  bool carriesText = false; // data is a byte string copied into the message
};

// The route of a code for a user value: nothing for the codes that only trace, the unknown codes
// and the codes that a record-stream connection (flag 0x800000 in user) does not report.
std::optional<DeviceEventRoute> RouteDeviceCode(long code, unsigned long user);

// Device events that may wait for the main window at once; past it they are dropped.
inline constexpr int kMaxWaitingDeviceEvents = 4096;

// Connection handle, device code, code-specific data, the GlobalID of the object.
void OnDeviceMessage(void* handle, long code, void* data, void* user);

// Device events dropped because the main window fell that far behind.
std::uint64_t DroppedDeviceEvents();
