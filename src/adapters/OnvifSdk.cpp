/*
 * Finds ONVIF cameras, logs in to one by its service address and reads its data. A login first
 * resolves the address to a host and data port by a short discovery, then opens a connection in
 * SdkConnections and files the camera's texts under the handle it got. That map also tells which
 * handles were opened here: the release call closes a connection only if it finds an entry.
 */
#include "adapters/OnvifSdk.h"

#include "adapters/DevsimDevice.h"
#include "adapters/SdkConnections.h"
#include "adapters/SdkText.h"
#include "adapters/SearchRunner.h"

#include <map>
#include <mutex>

using namespace devsim;

namespace {

constexpr int kSearchWindowMs = 3000;
constexpr int kLocateMs = 300;
constexpr std::uint16_t kDefaultDataPort = 554;
constexpr std::uint32_t kOnvifFamily = 256;

KeyedSearches& Discovery() {
  static KeyedSearches searches;
  return searches;
}

// The identity texts of the open handles, kept for DeviceInformation.
struct Identity {
  QByteArray manufacturer, model, firmware, mac, hardware;
};
std::mutex g_identitiesMutex;
// A map's entries stay in place while others come and go, which the pointers given out by
// ZELK_OnvifGetDeviceInfo depend on.
std::map<long, Identity> g_identities;

// Host and port of "http://HOST[:PORT]/path" or "HOST[:PORT]"; port 0 when none is given.
bool ParseServiceAddress(const QString& address, QString* host, int* port) {
  QString rest = address.trimmed();
  if (const qsizetype scheme = rest.indexOf(QLatin1String("://")); scheme >= 0) {
    rest = rest.mid(scheme + 3);
    rest = rest.left(rest.indexOf(QLatin1Char('/')) >= 0 ? rest.indexOf(QLatin1Char('/'))
                                                         : rest.size());
  }
  *port = 0;
  if (const qsizetype colon = rest.indexOf(QLatin1Char(':')); colon >= 0) {
    bool ok = false;
    *port = rest.mid(colon + 1).toInt(&ok);
    // A port that is named but unusable fails the whole address, as 0 would read as no port given;
    // "cam:" and "cam:0" both fail.
    if (!ok || *port < 1 || *port > 65535)
      return false;
    rest = rest.left(colon);
  }
  *host = rest;
  return !host->isEmpty();
}

// The data port of the camera at host, whose service port (when given) is port.
std::uint16_t LocateDataPort(const QString& host, int port) {
  std::uint16_t found = 0;
  DevsimDevice::Search(SearchProbe{SearchMethod::Onvif, {}}, kLocateMs,
                       [&](const SearchAnswer& answer) {
                         // Returning true passes over this answer. The given port may be the web
                         // or the data port, but the data port is what is returned: port 80
                         // matches a camera with web port 80 and data port 554, and gives 554.
                         if (answer.address != host ||
                             (port && answer.info.httpPort != port && answer.info.dataPort != port))
                           return true;
                         found = answer.info.dataPort;
                         return false;
                       });
  if (found)
    return found;
  // Without a usable answer the given port is taken to be the data port itself.
  return port ? std::uint16_t(port) : kDefaultDataPort;
}

} // namespace

bool LocateOnvifCamera(const QString& serviceAddress, int knownPort, QString* host,
                       std::uint16_t* port) {
  int given = 0;
  if (!ParseServiceAddress(serviceAddress, host, &given))
    return false;
  *port = LocateDataPort(*host, given ? given : knownPort);
  return true;
}

QString OnvifServiceAddress(const QString& address, int port) {
  QString host;
  int given = 0;
  if (port < 1 || port > 65535 || !ParseServiceAddress(address, &host, &given) || given ||
      address.contains(QLatin1String("://")))
    return address;
  return host + QLatin1Char(':') + QString::number(port);
}

int ZELK_SearchDevice(ONVIF_SEARCH_CALLBACK callback, void*, void*, void*, void* user) {
  if (!callback) {
    Discovery().Stop(user);
    return 0;
  }
  const bool started =
      Discovery().Start(user, SearchProbe{SearchMethod::Onvif, {}}, kSearchWindowMs, 0,
                        [callback, user](const SearchAnswer& answer) {
                          // The record: scopes text, NUL, XAddrs text.
                          const qsizetype nul = answer.record.indexOf('\0');
                          if (nul < 0)
                            return;
                          // These are NUL-terminated copies that end with this call, so a callback
                          // that wants to keep the texts must copy them.
                          const QByteArray scopes = answer.record.left(nul);
                          const QByteArray xaddrs = answer.record.mid(nul + 1);
                          callback(nullptr, scopes.constData(), xaddrs.constData(), nullptr, user);
                        });
  return started ? 0 : DevsimError::Failed;
}

int ZELK_OpenOnvifDevice(const char* serviceAddress, const char* user, const char* password,
                         long* handle) {
  if (!handle)
    return DevsimError::Failed;
  *handle = 0;
  QString address, u, p, host;
  std::uint16_t port = 0;
  if (!FromSdkText(serviceAddress, &address) || !FromSdkText(user, &u) ||
      !FromSdkText(password, &p) || !LocateOnvifCamera(address, 0, &host, &port))
    return DevsimError::Failed;
  int error = DevsimError::Ok;
  *handle = SdkConnections::Open(host, port, u, p, {kOnvifFamily}, &error);
  if (!*handle)
    return error;
  const std::shared_ptr<DevsimSession> session = SdkConnections::Session(*handle);
  const DeviceInfo info = session ? session->Info() : DeviceInfo{};
  std::lock_guard lock(g_identitiesMutex);
  g_identities[*handle] = Identity{"VornZUD Simulator", info.model.toUtf8(), info.firmware.toUtf8(),
                                   info.mac.toUtf8(), info.name.toUtf8()};
  return 0;
}

int ZELK_OnvifGetDeviceIO(long handle, Onvif_DeviceIO* io) {
  const std::shared_ptr<DevsimSession> session = SdkConnections::Session(handle);
  if (!session || !io)
    return DevsimError::Failed;
  DeviceInfo info;
  // Read through the session, not from the stored texts, and before io is touched, so a failure
  // leaves io as it was.
  if (!session->GetDeviceInfo(&info))
    return session->GetLastError();
  *io = Onvif_DeviceIO{};
  io->VideoSources = info.channels;
  io->AudioSources = info.channels;
  return 0;
}

int ZELK_OnvifGetDeviceInfo(long handle, DeviceInformation* info) {
  std::lock_guard lock(g_identitiesMutex);
  auto it = g_identities.find(handle);
  if (it == g_identities.end() || !info)
    return DevsimError::Failed;
  const Identity& id = it->second;
  info->Manufacturer = id.manufacturer.constData();
  info->Model = id.model.constData();
  info->FirmwareVersion = id.firmware.constData();
  // Only the MAC turns into null when empty; the other texts are then empty strings.
  info->MacAddress = id.mac.isEmpty() ? nullptr : id.mac.constData();
  info->HardwareId = id.hardware.constData();
  return 0;
}

int ZELK_OnvifRelease(long handle) {
  {
    std::lock_guard lock(g_identitiesMutex);
    // Erasing decides who closes: of two releases of one handle, the second finds no entry and
    // closes nothing.
    if (g_identities.erase(handle) == 0)
      return DevsimError::Failed; // not an ONVIF handle: not ours to close
  }
  SdkConnections::Remove(handle, true);
  return 0;
}
