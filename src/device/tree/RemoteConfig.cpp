/*
 * Finds out which configuration window a device gets. The type and online state settle it at once
 * for some devices; for others the plan asks for a kind query, whose reply ServerKindHost turns
 * into a window. The query runs on its own thread through a replaceable service table, and its
 * result comes back on the user-interface thread.
 */
#include "device/tree/RemoteConfig.h"

#include "device/DeviceTypes.h"
#include "device/IDevice.h"
#include "foundation/LanTable.h"
#include "platform/Thread.h"
#include "platform/ThreadHandoff.h"
#include "widgets/MyMessageBox.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <set>

namespace {

// Guards g_services, which the query thread reads too. The getter hands out a copy, so a service
// call runs without the lock held.
std::mutex g_mutex;
REMOTE_CONFIG_SERVICES g_services;

std::uint32_t Word(const SERVER_KIND_BLOCK& block, int offset) {
  std::uint32_t value = 0;
  // Copied bytewise because the block is a byte array with no promise of alignment. The offset is
  // not checked and must leave four bytes in the block.
  std::memcpy(&value, block.data() + offset, sizeof value);
  return value;
}

constexpr int kKindOffset = 148;
constexpr int kModuleFlag1 = 165;
constexpr int kModuleFlag2 = 166;

} // namespace

void SetRemoteConfigServices(const REMOTE_CONFIG_SERVICES& services) {
  std::lock_guard lock(g_mutex);
  g_services = services;
}

REMOTE_CONFIG_SERVICES GetRemoteConfigServices() {
  std::lock_guard lock(g_mutex);
  return g_services;
}

// Offline devices mostly get a message, but DEVTYPE_TOPSEE gets the empty plan, as unknown types
// do, and DEVTYPE_ZHINUO opens either way.
REMOTE_CONFIG_PLAN PlanRemoteConfig(int type, bool online) {
  using H = RemoteConfigHost;
  switch (type) {
  case DEVTYPE_DVR:
    return online ? REMOTE_CONFIG_PLAN{RemoteConfigStep::Open, H::DvrConfig}
                  : REMOTE_CONFIG_PLAN{RemoteConfigStep::OfflineMessage};
  case DEVTYPE_TOPSEE:
    return online ? REMOTE_CONFIG_PLAN{RemoteConfigStep::Open, H::TopSeeConfig}
                  : REMOTE_CONFIG_PLAN{};
  case DEVTYPE_ZHINUO: return {RemoteConfigStep::Open, H::SurveillanceControl};
  case DEVTYPE_XM:
    return online ? REMOTE_CONFIG_PLAN{RemoteConfigStep::Open, H::XMConfig}
                  : REMOTE_CONFIG_PLAN{RemoteConfigStep::OfflineMessage};
  case DEVTYPE_VORN:
  case DEVTYPE_ONVIF:
    return online ? REMOTE_CONFIG_PLAN{RemoteConfigStep::QueryKind}
                  : REMOTE_CONFIG_PLAN{RemoteConfigStep::OfflineMessage};
  default: return {};
  }
}

SERVER_KIND_BLOCK NewServerKindBlock() {
  SERVER_KIND_BLOCK block{};
  // The block carries its own size in its first four bytes; the rest starts as zero.
  const std::uint32_t size = kServerKindBlockSize;
  std::memcpy(block.data(), &size, sizeof size);
  return block;
}

RemoteConfigHost ServerKindHost(int queryResult, const SERVER_KIND_BLOCK& block) {
  const std::uint32_t kind = Word(block, kKindOffset);
  // The result is tested along with the kind because a failed query leaves no kind to rely on;
  // both cases lead to the device's own setup.
  if (queryResult != 0 || kind == kKindOwnDevice)
    return RemoteConfigHost::DeviceSetup;
  if (kind == kKindConfigModule && block[kModuleFlag1] + block[kModuleFlag2] > 0)
    return RemoteConfigHost::TsConfig;
  return RemoteConfigHost::DmsRemoteConfig;
}

int ShowOwnSetup(CIDevice* device, QWidget* control, RemoteConfigEntry entry, bool queryFailed) {
  if (!control || !device)
    return 0;
  // Returns 1 once the setup is shown. Otherwise the message appears only after a failed query or
  // when the tree asked; other entries get a silent 0.
  if (device->ShowSetup(control) != 0)
    return 1;
  if (queryFailed || entry == RemoteConfigEntry::Tree)
    MyMessageBox::Show(GetLanText(10697), GetLanText(10122), 0);
  return 0;
}

int QueryServerKind(long loginHandle, SERVER_KIND_BLOCK* block) {
  if (!block || loginHandle == 0)
    return 0;
  const REMOTE_CONFIG_SERVICES services = GetRemoteConfigServices();
  if (!services.GetServerConfig)
    return -1;
  return services.GetServerConfig(loginHandle, kServerKindQuery, block->data(),
                                  kServerKindBlockSize);
}

namespace {
// The devices whose kind query waits; of the user-interface thread only.
std::set<unsigned long>& WaitingKindQueries() {
  static std::set<unsigned long> waiting;
  return waiting;
}
} // namespace

bool ServerKindQueriesPending() { return !WaitingKindQueries().empty(); }

// Call it on the user-interface thread. It returns false, and then is never called, for a null
// device or one whose query still waits.
bool QueryServerKindThen(CIDevice* device,
                         std::function<void(int result, const SERVER_KIND_BLOCK& block)> then) {
  if (!device || !WaitingKindQueries().insert(device->GetGlobalID()).second)
    return false;
  // The id and handle are copied here so that the thread never touches the device, which may be
  // gone before the answer arrives.
  const unsigned long id = device->GetGlobalID();
  const long handle = device->GetLoginHandle();
  // A program thread, not Qt's pool: the thread sanitizer sees this hand-off.
  StartProgramThread("kind query", [handle, id, then = std::move(then)]() mutable {
    auto block = std::make_shared<SERVER_KIND_BLOCK>(NewServerKindBlock());
    const int result = QueryServerKind(handle, block.get());
    PostToUiThread([id, result, block, then = std::move(then)] {
      // Erased before the callback runs, so the callback may start a new query for the same
      // device.
      WaitingKindQueries().erase(id);
      then(result, *block);
    });
  }).detach();
  return true;
}
