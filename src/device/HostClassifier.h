#pragma once
// What the device loader makes of a device's host: an IPv4 address, a domain name known to the
// maker's information platform, a domain that only a probe login can tell, or a P2P id. The answer
// may change the device's type code.
//
// The network steps (name resolution, the device-information look-up, the probe login) each have
// a deadline and run on worker threads; ClassifyHosts takes every host of a load at once and keeps
// the UI thread's event loop turning while it waits. The services are injectable: the application
// installs the look-up and the probe at start-up, tests their own.

#include <QString>

class CIDevice;

#include <functional>
#include <vector>

// What the loader reads of the information platform's reply (DeviceDomainInfo).
struct DOMAIN_DEVICE_INFO {
  int P2PSupport = 0;
  QString P2PID;
  QString IP; // the address the platform knows the device by
};

struct HOST_SERVICES {
  // True when the name resolves; ResolvesWithin by default.
  std::function<bool(const QString& host)> Resolve;
  // GetDeviceInfoByDomain: 1 with the reply filled, 0 when the platform does not answer. None:
  // never answers.
  std::function<int(const QString& host, DOMAIN_DEVICE_INFO* reply)> DeviceInfo;
  // TestLoginZELK: 1 when the device at host and port accepts the login. None: always refused.
  std::function<int(const QString& host, int port, const QString& user, const QString& password)>
      Probe;
  // How long a load waits for the classification of all its hosts.
  int ClassifyDeadlineMs = 20000;
};

struct HOST_QUERY {
  int Type = 0;
  QString Host;
  int Port = 0;
  QString User;
  QString Password;
};

struct HOST_CLASS {
  int Type = 0;
  int HostNameType = 0; // 0 address, 1 probed domain, 2 platform domain, 3 P2P id
  QString P2PID;        // set only from the platform's reply
  // Not known yet (the name look-up or the load's deadline ran out): the stored type stays, and
  // the device is classified again at its next login attempt.
  bool Pending = false;
};

// The classification of one host with the services given; blocks for the network steps.
HOST_CLASS ClassifyHost(const HOST_QUERY& query, const HOST_SERVICES& services);
// A host whose classification did not end in time: it keeps its stored type, so it still gets
// its login thread and logs in as its family does, with its name used as given (host-name
// type 0).
HOST_CLASS Unclassified(const HOST_QUERY& query);
// False for the hosts that need no network step: ONVIF devices and dotted IPv4 addresses.
bool NeedsNetworkSteps(int type, const QString& host);

// Every query classified, in order, each on a worker of its own. A host that has no answer when
// the deadline runs out is Unclassified.
std::vector<HOST_CLASS> ClassifyHosts(const std::vector<HOST_QUERY>& queries,
                                      const HOST_SERVICES& services, int deadlineMs);

// Name resolution on a worker thread; false when it fails or takes longer than timeoutMs.
bool ResolvesWithin(const QString& host, int timeoutMs);
enum class NameAnswer { Resolves, DoesNotResolve, NotKnownYet };
// The same, telling a name that does not resolve from a look-up that did not end in time.
NameAnswer LookUpHostName(const QString& host, int timeoutMs);

// A device loaded while its host's class was not known yet takes the class the host has now, if
// it is known by now; on its login thread, before a login attempt.
void Reclassify(CIDevice* device);

// The process-wide services; the missing ones take their defaults.
void SetHostServices(const HOST_SERVICES& services);
HOST_SERVICES GetHostServices();

inline constexpr int kResolveTimeoutMs = 3000;
