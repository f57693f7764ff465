#pragma once
// The demonstration devices of "--demo": the devices the simulator started by "./run.sh --demo"
// serves, added to an empty device list so that a newcomer sees devices come online.

#include <QString>
#include <QStringList>

#include <optional>

// Three devices of the system's own type, one channel each, on consecutive loopback addresses.
inline constexpr const char* kDemoDeviceNames[] = {"Entrance", "Warehouse", "Parking"};
inline constexpr int kDemoDeviceType = 64;

// An IPv4 address and a port of the simulated devices.
struct SimulatorPlace {
  QString address;
  int port = 0;
};
// Where "./run.sh --demo" serves the demonstration devices: 127.0.0.2 to 127.0.0.4, port 8200.
SimulatorPlace DefaultDemoPlace();
// "ADDRESS:PORT"; nullopt when it is not an IPv4 address and a port from 1 to 65535.
std::optional<SimulatorPlace> ParseSimulatorPlace(const QString& text);
// The value of a command-line option "ADDRESS:PORT"; nullopt when absent or malformed. Tests run
// their own simulators with "--demo-at" (the first demonstration device) and "--search-at" (the
// simulator's LAN search), so they never take the places of a demo running beside them.
std::optional<SimulatorPlace> SimulatorPlaceArgument(const QStringList& arguments,
                                                     const QString& option);
// The address of the demonstration device at `index` when the first stands at `first`.
QString DemoAddress(const SimulatorPlace& first, int index);

// Adds the demonstration devices and their channels when the device table is empty; returns how
// many devices it added.
int AddDemoDevices(const SimulatorPlace& first = DefaultDemoPlace());
