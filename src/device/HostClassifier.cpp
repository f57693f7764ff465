/*
 * Decides what sort of host a device names by a chain of steps, each of which can end it: literal
 * address, name look-up, platform reply, probe login. A batch gives each host that needs the
 * network its own detached worker and gathers the answers in shared state until a deadline. A
 * device left pending by that deadline runs through the same chain again on its own. The installed
 * services are copied out under a lock, so replacing them does not disturb a classification under
 * way.
 */
#include "device/HostClassifier.h"

#include "device/DeviceTypes.h"
#include "device/IDevice.h"
#include "platform/Sockets.h"
#include "platform/Thread.h"

#include <QCoreApplication>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

std::mutex g_servicesMutex;
HOST_SERVICES g_services;

// A type that a platform domain or an accepted probe makes of the row's type.
int ZelkType(int type) { return type == DEVTYPE_DVR ? DEVTYPE_DVR : DEVTYPE_VORN; }

// Results that workers fill after the waiter may have gone: they share the state.
struct Pending {
  // Guards every field below.
  std::mutex mutex;
  std::condition_variable done;
  std::vector<HOST_CLASS> results;
  std::vector<bool> finished;
  // Workers still to answer; hosts settled on the calling thread are not counted.
  size_t left = 0;
};

bool OnUiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

} // namespace

HOST_CLASS Unclassified(const HOST_QUERY& query) { return {query.Type, 0, {}, true}; }

bool NeedsNetworkSteps(int type, const QString& host) {
  if (type == DEVTYPE_ONVIF)
    return false;
  std::uint32_t address = 0;
  return !ParseDottedAddress(host.toUtf8().constData(), &address);
}

HOST_CLASS ClassifyHost(const HOST_QUERY& query, const HOST_SERVICES& services) {
  HOST_CLASS out{query.Type, 0, {}};
  if (!NeedsNetworkSteps(query.Type, query.Host))
    return out;
  // An installed Resolve can only say yes or no; the built-in look-up can also run out of time.
  const NameAnswer answer =
      !services.Resolve                ? LookUpHostName(query.Host, kResolveTimeoutMs)
      : services.Resolve(query.Host) ? NameAnswer::Resolves
                                       : NameAnswer::DoesNotResolve;
  // A timed-out look-up must not fall through to the next test, which would turn a slow domain
  // into a P2P id and change its type.
  if (answer == NameAnswer::NotKnownYet)
    return Unclassified(query);
  if (answer == NameAnswer::DoesNotResolve) {
    // A P2P id: the host name carries it.
    out.HostNameType = 3;
    // The length alone picks the family: 10 characters give DEVTYPE_LTP2P, any other length
    // DEVTYPE_TUTKP2P, whatever type was stored.
    out.Type = query.Host.size() == 10 ? DEVTYPE_LTP2P : DEVTYPE_TUTKP2P;
    return out;
  }
  DOMAIN_DEVICE_INFO info;
  if (services.DeviceInfo && services.DeviceInfo(query.Host, &info) == 1) {
    // Both conditions are needed: a row of type 18 becomes DEVTYPE_VORN below even when the
    // platform reports P2P support, while a row of type 128 keeps its type and takes the id.
    if (info.P2PSupport == 1 && (query.Type == DEVTYPE_TUTKP2P || query.Type == DEVTYPE_LTP2P)) {
      out.HostNameType = 3;
      out.P2PID = info.P2PID;
    } else {
      out.HostNameType = 2;
      out.Type = ZelkType(query.Type);
    }
    return out;
  }
  out.HostNameType = 1;
  const bool accepted =
      services.Probe && services.Probe(query.Host, query.Port, query.User, query.Password) == 1;
  // Without a probe service the login counts as refused, so the type becomes DEVTYPE_GENERIC.
  out.Type = accepted ? ZelkType(query.Type) : DEVTYPE_GENERIC;
  return out;
}

std::vector<HOST_CLASS> ClassifyHosts(const std::vector<HOST_QUERY>& queries,
                                      const HOST_SERVICES& services, int deadlineMs) {
  auto pending = std::make_shared<Pending>();
  pending->results.resize(queries.size());
  pending->finished.assign(queries.size(), false);
  // Held while the threads start: they count down and mark their entries under it.
  std::unique_lock starting(pending->mutex);
  for (size_t i = 0; i < queries.size(); ++i) {
    // These hosts return at ClassifyHost's first test, so settling them here under the lock blocks
    // nothing.
    if (!NeedsNetworkSteps(queries[i].Type, queries[i].Host)) {
      pending->results[i] = ClassifyHost(queries[i], services);
      pending->finished[i] = true;
      continue;
    }
    ++pending->left;
    // The worker captures copies because it can outlive this call and the caller's vectors.
    StartProgramThread("classify host", [pending, i, query = queries[i], services] {
      // The slow steps run before the lock is taken, so workers do not hold each other up.
      const HOST_CLASS result = ClassifyHost(query, services);
      std::lock_guard lock(pending->mutex);
      pending->results[i] = result;
      pending->finished[i] = true;
      if (--pending->left == 0)
        pending->done.notify_all();
    }).detach();
  }
  starting.unlock();

  const bool ui = OnUiThread();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  std::unique_lock lock(pending->mutex);
  while (pending->left > 0 && std::chrono::steady_clock::now() < end) {
    if (!ui) {
      pending->done.wait_until(lock, end);
      continue;
    }
    // Paint and deliver posted work, but take no user input while the tree is being built.
    lock.unlock();
    // The lock is free during this call, so workers can record answers while events are handled.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    lock.lock();
    pending->done.wait_for(lock, std::chrono::milliseconds(10));
  }
  // Copied under the lock: a worker that ends later writes to the shared state, not to this
  // answer.
  std::vector<HOST_CLASS> out = pending->results;
  for (size_t i = 0; i < out.size(); ++i)
    if (!pending->finished[i])
      out[i] = Unclassified(queries[i]);
  return out;
}

bool ResolvesWithin(const QString& host, int timeoutMs) {
  return LookUpHostName(host, timeoutMs) == NameAnswer::Resolves;
}

NameAnswer LookUpHostName(const QString& host, int timeoutMs) {
  // Cleared first, so an ETIMEDOUT left by an earlier call is not taken for this look-up's.
  errno = 0;
  if (ResolveHostAddress(host.toUtf8().constData(), timeoutMs) != 0)
    return NameAnswer::Resolves;
  return errno == ETIMEDOUT ? NameAnswer::NotKnownYet : NameAnswer::DoesNotResolve;
}

void Reclassify(CIDevice* device) {
  if (!device->IsHostPending())
    return;
  const HOST_CLASS host =
      ClassifyHost({device->GetDevType(), device->GetHostName(), int(device->GetRTSPPort()),
                    device->GetUserNameW(), device->GetPassword()},
                   GetHostServices());
  // The pending flag stays set, so the next call tries again.
  if (host.Pending)
    return;
  device->SetHostNameType(host.HostNameType);
  // An empty id leaves the one the device already has.
  if (!host.P2PID.isEmpty())
    device->SetP2PID(host.P2PID);
  device->SetHostPending(false);
}

void SetHostServices(const HOST_SERVICES& services) {
  std::lock_guard lock(g_servicesMutex);
  g_services = services;
}

HOST_SERVICES GetHostServices() {
  std::lock_guard lock(g_servicesMutex);
  return g_services;
}
