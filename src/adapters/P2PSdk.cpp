/*
 * Opens and closes device connections named by a P2P id, for two families of calls that share one
 * path: convert the texts, locate the id, log in through SdkConnections and hand out its handle.
 * The VornIOTC calls also share process-wide state, namely a started flag, a connection limit and
 * the set of open handles, under one mutex. The VornGlnk calls keep no state and rely on
 * SdkConnections alone.
 */
#include "adapters/P2PSdk.h"

#include "adapters/DevsimDevice.h"
#include "adapters/SdkConnections.h"
#include "adapters/SdkText.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace {

constexpr int kGlnkTimeoutSeconds = 3;

struct IotcState {
  std::mutex mutex;
  bool started = false;
  int maxConnections = 0; // 0: the AV layer is not started
  std::set<long> open;
};

IotcState& Iotc() {
  static IotcState state;
  return state;
}

// Looks the id up and logs in; the handle, or 0 with the reason in error.
long OpenP2P(const char* p2pId, const char* user, const char* password, int timeoutSeconds,
             std::uint32_t family, int* error) {
  QString id, u, p, host;
  std::uint16_t port = 0;
  *error = DevsimError::Failed;
  if (!FromSdkText(p2pId, &id) || !FromSdkText(user, &u) || !FromSdkText(password, &p))
    return 0;
  // The wait is held to 1 to 30 seconds and passed on in milliseconds: 0 becomes 1000, 45 becomes
  // 30000.
  if (!DevsimDevice::LocateP2P(id, std::clamp(timeoutSeconds, 1, 30) * 1000, &host, &port)) {
    *error = DevsimError::Unreachable;
    return 0;
  }
  return SdkConnections::Open(host, port, u, p, {family}, error);
}

// The caller holds state.mutex. A handle that SdkConnections no longer knows is passed over, as
// the result of Remove is ignored.
void CloseAll(IotcState& state) {
  for (long handle : state.open)
    SdkConnections::Remove(handle, true);
  state.open.clear();
}

} // namespace

int VornIOTC_Init() {
  IotcState& state = Iotc();
  std::lock_guard lock(state.mutex);
  state.started = true;
  return 0;
}

int VornIOTC_AVInit(int maxConnections) {
  IotcState& state = Iotc();
  std::lock_guard lock(state.mutex);
  if (!state.started || maxConnections < 1)
    return DevsimError::Failed;
  // A repeated call only replaces the limit: connections already open stay open, even when there
  // are more of them than the new limit allows.
  state.maxConnections = maxConnections;
  return 0;
}

int VornIOTC_AVUnInit() {
  IotcState& state = Iotc();
  std::lock_guard lock(state.mutex);
  CloseAll(state);
  state.maxConnections = 0;
  return 0;
}

int VornIOTC_UnInit() {
  IotcState& state = Iotc();
  std::lock_guard lock(state.mutex);
  CloseAll(state);
  state.maxConnections = 0;
  state.started = false;
  return 0;
}

int VornIOTC_OpenServer(const char* p2pId, const char* user, const char* password,
                        int timeoutSeconds, long* handle) {
  if (!handle)
    return DevsimError::Failed;
  *handle = 0;
  IotcState& state = Iotc();
  {
    // The lock covers the check only. Locating and logging in can take seconds, and the other
    // VornIOTC calls must not wait for that.
    std::lock_guard lock(state.mutex);
    if (state.maxConnections == 0 || int(state.open.size()) >= state.maxConnections)
      return DevsimError::Failed; // not started, or every connection taken
  }
  int error = DevsimError::Ok;
  const long opened = OpenP2P(p2pId, user, password, timeoutSeconds, 128, &error);
  if (!opened)
    return error;
  std::lock_guard lock(state.mutex);
  // VornIOTC_AVUnInit may have run during the login. Its CloseAll could not see this handle, so
  // the connection is ended here or it would outlive the stop.
  if (state.maxConnections == 0) { // stopped meanwhile
    SdkConnections::Remove(opened, true);
    return DevsimError::Failed;
  }
  state.open.insert(opened);
  *handle = opened;
  return 0;
}

int VornIOTC_CloseServer(long handle) {
  IotcState& state = Iotc();
  std::lock_guard lock(state.mutex);
  // Only handles in the set are closed, so closing the same handle twice gives NotLoggedIn the
  // second time.
  if (state.open.erase(handle) == 0)
    return DevsimError::NotLoggedIn;
  SdkConnections::Remove(handle, true);
  return 0;
}

int VornGlnk_OpenServer(const char* p2pId, const char* user, const char* password, long* handle) {
  if (!handle)
    return DevsimError::Failed;
  int error = DevsimError::Ok;
  *handle = OpenP2P(p2pId, user, password, kGlnkTimeoutSeconds, 288, &error);
  return *handle ? 0 : error;
}

int VornGlnk_CloseServer(long handle) {
  return SdkConnections::Remove(handle, true) ? 0 : DevsimError::NotLoggedIn;
}
