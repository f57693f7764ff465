/*
 * Keeps the process-wide table from handles to connections and passes device events on to
 * listeners and waiting upgrades. The global mutex guards the table alone, and each entry has its
 * own mutex for what changes while it is in use. Calls copy the entry's shared pointer out of the
 * table and release the table before they work with it, so an entry outlives its removal until the
 * last call is done.
 */
#include "adapters/SdkConnections.h"

#include "adapters/DevsimDevice.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

namespace {

// session and own are set before the entry enters the table and stay as they are. The mutex guards
// listener, removed, upgrading and upgradeEnd, and cv reports changes of the last three to a
// waiting Upgrade.
struct Entry {
  std::shared_ptr<DevsimSession> session;
  bool own = false; // logged in by Open
  bool removed = false;
  std::mutex mutex;
  std::condition_variable cv;
  SdkConnections::Listener listener;
  bool upgrading = false;
  std::optional<std::int32_t> upgradeEnd; // the value of the end message
};

// Never destroyed: a session's thread may still deliver a message while the process exits.
std::mutex& g_mutex = *new std::mutex;
std::map<long, std::shared_ptr<Entry>>& g_entries = *new std::map<long, std::shared_ptr<Entry>>;
std::atomic<long> g_nextHandle{1};

std::shared_ptr<Entry> Find(long handle) {
  std::lock_guard lock(g_mutex);
  auto it = g_entries.find(handle);
  return it == g_entries.end() ? nullptr : it->second;
}

long Insert(std::shared_ptr<Entry> entry) {
  const long handle = g_nextHandle++;
  std::lock_guard lock(g_mutex);
  g_entries[handle] = std::move(entry);
  return handle;
}

} // namespace

long SdkConnections::Add(std::shared_ptr<DevsimSession> session) {
  auto entry = std::make_shared<Entry>();
  entry->session = std::move(session);
  return Insert(std::move(entry));
}

long SdkConnections::Open(const QString& host, std::uint16_t port, const QString& user,
                          const QString& password, const QList<std::uint32_t>& families,
                          int* error) {
  auto session = std::make_shared<DevsimSession>(DevsimDevice::SessionOptions());
  if (!session->Login(host, port, user, password, families)) {
    if (error)
      *error = session->GetLastError();
    return 0;
  }
  auto entry = std::make_shared<Entry>();
  entry->session = session;
  entry->own = true;
  const long handle = Insert(std::move(entry));
  // The callback holds the handle's number, not the entry, which would make session and entry keep
  // each other alive. An event that comes after Remove finds no entry and is dropped.
  session->SetCallbacks({{}, {}, [handle](const devsim::Event& e) { Deliver(handle, e); }, {}, {}});
  if (error)
    *error = DevsimError::Ok;
  return handle;
}

bool SdkConnections::Remove(long handle, bool ownOnly) {
  std::shared_ptr<Entry> entry;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_entries.find(handle);
    if (it == g_entries.end() || (ownOnly && !it->second->own))
      return false;
    // Taken out under the table's lock, so when two threads remove the same handle, one gets the
    // entry and the other gets false.
    entry = std::move(it->second);
    g_entries.erase(it);
  }
  {
    // Ends the wait of an Upgrade under way, and no later event finds a listener here.
    std::lock_guard lock(entry->mutex);
    entry->listener = nullptr;
    entry->removed = true;
    entry->cv.notify_all();
  }
  // Neither mutex is held here, as Deliver takes both of them. A session that came through Add is
  // left logged in for its owner.
  if (entry->own) {
    entry->session->SetCallbacks({});
    entry->session->Logout();
  }
  return true;
}

std::shared_ptr<DevsimSession> SdkConnections::Session(long handle) {
  const std::shared_ptr<Entry> entry = Find(handle);
  return entry ? entry->session : nullptr;
}

bool SdkConnections::SetListener(long handle, Listener listener) {
  const std::shared_ptr<Entry> entry = Find(handle);
  if (!entry)
    return false;
  std::lock_guard lock(entry->mutex);
  entry->listener = std::move(listener);
  return true;
}

void SdkConnections::Deliver(long handle, const devsim::Event& event) {
  const std::shared_ptr<Entry> entry = Find(handle);
  if (!entry)
    return;
  // Called from a copy without the lock, so a listener may itself call SetListener or Remove on
  // its handle.
  Listener listener;
  {
    std::lock_guard lock(entry->mutex);
    listener = entry->listener;
  }
  if (listener)
    listener(event);
  // After the listener: the end message has reached it when the upgrade call returns.
  if (event.code == devsim::event::kUpgradeClosed) {
    std::lock_guard lock(entry->mutex);
    // An end message that comes while no upgrade waits is not kept.
    if (entry->upgrading) {
      entry->upgradeEnd = event.value;
      entry->cv.notify_all();
    }
  }
}

bool SdkConnections::Upgrade(long handle, const QByteArray& firmware, const QString& name,
                             int waitMs) {
  const std::shared_ptr<Entry> entry = Find(handle);
  if (!entry)
    return false;
  {
    std::lock_guard lock(entry->mutex);
    if (entry->upgrading)
      return false; // one upgrade a connection at a time
    entry->upgrading = true;
    // Cleared before the upload starts, so an earlier result cannot count for this upgrade, while
    // an end message that arrives during the upload is kept.
    entry->upgradeEnd.reset();
  }
  const bool sent = entry->session->Upgrade(firmware, name);
  std::unique_lock lock(entry->mutex);
  // The time runs from the end of the upload, so waitMs does not limit the upload itself.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  // The session is polled too: a device that drops the link for good sends no end message.
  while (sent && !entry->upgradeEnd && !entry->removed && entry->session->IsLoggedIn() &&
         std::chrono::steady_clock::now() < deadline)
    entry->cv.wait_for(lock, std::chrono::milliseconds(100));
  // Only an end value of 0 means installed. After a timeout, a removal or a lost link without an
  // end message, upgradeEnd is empty and the result is false.
  const bool installed = sent && entry->upgradeEnd && *entry->upgradeEnd == 0;
  entry->upgrading = false;
  return installed;
}
