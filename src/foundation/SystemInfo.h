#pragma once
// What the program learns about itself and its machine: its version, its IPv4 addresses and the
// processor load of a process.

#include "platform/WinTypes.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// "%d.%d.%d.%d" of the program's version (major, minor, build, revision).
inline constexpr int kFileVersion[4] = {6, 0, 0, 5};
BOOL GetFileVersionText(QString* out);

// One IPv4 address of an interface, as the system lists them.
struct InterfaceAddress {
  std::string address; // dotted
  bool up = false;
  bool loopback = false;
};
// Appends the IPv4 addresses of the interfaces that are up: the others first, loopback last, each
// in the system's order. The first one is the default address of the HTTP service.
void GetLocalIpList(std::vector<std::string>* out);
void OrderLocalAddresses(const std::vector<InterfaceAddress>& all, std::vector<std::string>* out);

// The share in percent of one process in the processor time of the whole machine since the
// previous call (of any process). 0 when no processor time passed or the process is unknown.
int GetProcessCpuUsage(DWORD processId);

// The arithmetic of GetProcessCpuUsage over cumulative times (any unit): one previous sample.
class CpuUsageMeter {
public:
  int Sample(std::uint64_t processTime, std::uint64_t totalTime);

private:
  std::uint64_t lastProcess_ = 0;
  std::uint64_t lastTotal_ = 0;
};
