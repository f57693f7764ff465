#pragma once
// The device-event callback that start-up registers with the device adapters, once, as its last
// step. It runs on the adapters' threads and only posts window messages to the main window.

// Connection handle, device code, code-specific data, the GlobalID of the object.
void OnDeviceMessage(void* handle, long code, void* data, void* user);
