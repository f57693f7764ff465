#include "adapters/DevsimIoLoop.h"

#include "adapters/DevsimSocket.h"
#include "platform/Thread.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace devsim {

namespace {
constexpr std::size_t kReadChunk = 64 * 1024;
// Timers are looked at in batches: a client's due time may pass by this much.
constexpr std::int64_t kTimerSlackMs = 20;
constexpr int kMaxEvents = 64;
} // namespace

struct IoLoop::Impl {
  struct Entry {
    int fd = -1;
    std::int64_t due = kNever;
  };

  int epoll = ::epoll_create1(EPOLL_CLOEXEC);
  Waker waker;
  mutable std::recursive_mutex mutex; // held by the loop while it calls clients
  std::map<Client*, Entry> clients;
  std::int64_t nextDue = kNever;
  bool stop = false;
  std::vector<char> buffer = std::vector<char>(kReadChunk);
  ProgramThread thread;

  void SetDue(Entry& entry, std::int64_t due) {
    entry.due = due;
    if (due < nextDue) {
      nextDue = due;
      waker.Wake();
    }
  }

  // The client may have removed itself during the call.
  void SetAfterCall(Client* client, std::int64_t due) {
    auto found = clients.find(client);
    if (found != clients.end()) {
      found->second.due = due;
      nextDue = std::min(nextDue, due);
    }
  }

  void Unwatch(int fd) {
    if (fd >= 0)
      ::epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
  }

  void Run() {
    epoll_event events[kMaxEvents];
    for (;;) {
      int timeout;
      {
        std::lock_guard lock(mutex);
        if (stop)
          return;
        timeout = nextDue == kNever
                      ? -1
                      : int(std::clamp<std::int64_t>(nextDue - NowMs(), 0, 60 * 60 * 1000));
      }
      const int n = ::epoll_wait(epoll, events, kMaxEvents, timeout);
      std::lock_guard lock(mutex);
      for (int i = 0; i < n; ++i) {
        if (events[i].data.ptr == nullptr) {
          waker.Drain();
          continue;
        }
        auto* client = static_cast<Client*>(events[i].data.ptr);
        if (clients.count(client))
          SetAfterCall(client, client->OnReadable(buffer.data(), buffer.size()));
      }
      const std::int64_t now = NowMs();
      if (now >= nextDue)
        Sweep(now);
    }
  }

  // Calls the clients whose time came and finds the next due time.
  void Sweep(std::int64_t now) {
    std::int64_t next = kNever;
    // A client may remove itself or others while called: walk a copy of the keys.
    std::vector<Client*> due;
    for (auto& [client, entry] : clients)
      if (entry.due <= now)
        due.push_back(client);
    for (Client* client : due)
      if (clients.count(client))
        SetAfterCall(client, client->OnTimer(now));
    for (auto& [client, entry] : clients)
      next = std::min(next, entry.due);
    nextDue = next == kNever ? kNever : std::max(next, now + kTimerSlackMs);
  }
};

IoLoop& IoLoop::Shared() {
  static IoLoop* loop = new IoLoop; // lives as long as the process: sessions may outlive statics
  return *loop;
}

IoLoop::IoLoop() : d(std::make_unique<Impl>()) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.ptr = nullptr;
  ::epoll_ctl(d->epoll, EPOLL_CTL_ADD, d->waker.fd(), &event);
}

IoLoop::~IoLoop() {
  {
    std::lock_guard lock(d->mutex);
    d->stop = true;
    d->waker.Wake();
  }
  if (d->thread.joinable())
    d->thread.join();
  ::close(d->epoll);
}

void IoLoop::Watch(Client* client, int fd, std::int64_t due) {
  std::lock_guard lock(d->mutex);
  if (!d->thread.joinable())
    d->thread.Start("devsim io", 0, [this] { d->Run(); });
  Impl::Entry& entry = d->clients[client];
  if (entry.fd != fd) {
    d->Unwatch(entry.fd);
    entry.fd = fd;
    if (fd >= 0) {
      epoll_event event{};
      event.events = EPOLLIN | EPOLLRDHUP;
      event.data.ptr = client;
      ::epoll_ctl(d->epoll, EPOLL_CTL_ADD, fd, &event);
    }
  }
  d->SetDue(entry, due);
}

void IoLoop::Reschedule(Client* client, std::int64_t due) {
  std::lock_guard lock(d->mutex);
  auto found = d->clients.find(client);
  if (found != d->clients.end())
    d->SetDue(found->second, due);
}

void IoLoop::Remove(Client* client) {
  std::lock_guard lock(d->mutex);
  auto found = d->clients.find(client);
  if (found == d->clients.end())
    return;
  d->Unwatch(found->second.fd);
  d->clients.erase(found);
}

int IoLoop::ClientCount() const {
  std::lock_guard lock(d->mutex);
  return int(d->clients.size());
}

} // namespace devsim
