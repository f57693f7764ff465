#pragma once
// The demonstration devices of "--demo": the devices the simulator started by "./run.sh --demo"
// serves, added to an empty device list so that a newcomer sees devices come online.

#include <QString>

struct DemoDevice {
  const char* name;
  const char* address;
};
// Three devices of the system's own type on loopback addresses, one channel each.
inline constexpr DemoDevice kDemoDevices[] = {
    {"Entrance", "127.0.0.2"}, {"Warehouse", "127.0.0.3"}, {"Parking", "127.0.0.4"}};
inline constexpr int kDemoDeviceType = 64;
inline constexpr int kDemoDataPort = 8200;

// Adds the demonstration devices and their channels when the device table is empty; returns how
// many devices it added.
int AddDemoDevices();
