#pragma once
// The ONVIF library (Factory_Onvif) over the simulated ONVIF cameras (type 256): discovery,
// login, and the camera's I/O and identity.
//
// A camera is named by its service address: "http://HOST[:PORT]/onvif/device_service" as the
// discovery answers it, or a bare "HOST[:PORT]". The library finds the camera's data port by a
// discovery of its own (a camera that does not answer it is tried on the default port 554).
// Results: 0 on success, else the reason as a DevsimError value (-2 refused, -3 unreachable).

#include <QString>

#include <cstdint>

// The host and data port that a login to the camera named by its service address goes to, found
// as ZELK_OpenOnvifDevice finds them (knownPort stands for a port the address does not give);
// false when the address names no host.
bool LocateOnvifCamera(const QString& serviceAddress, int knownPort, QString* host,
                       std::uint16_t* port);

// The service address of the camera at address (a host or a service address) whose data or web
// port is port: a port the address names stays, else the port is added. Without it the login
// would go to whichever camera of that host answers the discovery first, or to port 554.
QString OnvifServiceAddress(const QString& address, int port);

// The I/O counts of a camera (20 bytes).
struct Onvif_DeviceIO {
  std::int32_t VideoSources = 0; // the channel count
  std::int32_t AudioSources = 0;
  std::int32_t RelayOutputs = 0;
  std::int32_t AlarmInputs = 0;
  std::int32_t Reserved = 0;
};

// The identity of a camera; the texts stay valid until ZELK_OnvifRelease of the handle.
struct DeviceInformation {
  const char* Manufacturer = nullptr;
  const char* Model = nullptr;
  const char* FirmwareVersion = nullptr;
  const char* MacAddress = nullptr; // "AA:BB:CC:DD:EE:FF", or null
  const char* HardwareId = nullptr;
};

// One discovery answer: the scopes text (name and hardware scopes) and the XAddrs text.
using ONVIF_SEARCH_CALLBACK = void (*)(void* reserved, const char* scopes, const char* xaddrs,
                                       void* reserved2, void* user);

// Discovers the cameras on the network: one callback a camera, on a thread of the library, within
// the search window. Each user value has a discovery of its own: a new one ends that user's
// before, after its last callback; a null callback ends it (with a null user value, every one).
int ZELK_SearchDevice(ONVIF_SEARCH_CALLBACK callback, void* reserved1, void* reserved2,
                      void* reserved3, void* user);
int ZELK_OpenOnvifDevice(const char* serviceAddress, const char* user, const char* password,
                         long* handle);
int ZELK_OnvifGetDeviceIO(long handle, Onvif_DeviceIO* io);
int ZELK_OnvifGetDeviceInfo(long handle, DeviceInformation* info);
int ZELK_OnvifRelease(long handle);
