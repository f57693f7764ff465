#include "adapters/DevsimIoLoop.h"

#include "adapters/DevsimSocket.h"
#include "platform/Thread.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>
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
  std::unordered_map<Client*, Entry> clients;
  // The clients with a due time, soonest first: a thousand idle links are not walked for the few
  // whose time came.
  std::set<std::pair<std::int64_t, Client*>> timers;
  std::int64_t nextDue = kNever;
  bool stop = false;
  std::vector<char> buffer = std::vector<char>(kReadChunk);
  ProgramThread thread;

  void ChangeDue(Client* client, Entry& entry, std::int64_t due) {
    if (entry.due != kNever)
      timers.erase({entry.due, client});
    entry.due = due;
    if (due != kNever)
      timers.emplace(due, client);
  }

  void SetDue(Client* client, Entry& entry, std::int64_t due) {
    ChangeDue(client, entry, due);
    if (due < nextDue) {
      nextDue = due;
      waker.Wake();
    }
  }

  // The client may have removed itself during the call.
  void SetAfterCall(Client* client, std::int64_t due) {
    auto found = clients.find(client);
    if (found != clients.end()) {
      ChangeDue(client, found->second, due);
      nextDue = std::min(nextDue, due);
    }
  }

  void Forget(std::unordered_map<Client*, Entry>::iterator found) {
    Unwatch(found->second.fd);
    ChangeDue(found->first, found->second, kNever);
    clients.erase(found);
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
    // A client may remove itself or others, or change due times, while called.
    std::vector<Client*> due;
    for (auto it = timers.begin(); it != timers.end() && it->first <= now; ++it)
      due.push_back(it->second);
    for (Client* client : due)
      if (auto found = clients.find(client); found != clients.end() && found->second.due <= now)
        SetAfterCall(client, client->OnTimer(now));
    const std::int64_t next = timers.empty() ? kNever : timers.begin()->first;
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
  d->SetDue(client, entry, due);
}

void IoLoop::Reschedule(Client* client, std::int64_t due) {
  std::lock_guard lock(d->mutex);
  auto found = d->clients.find(client);
  if (found != d->clients.end())
    d->SetDue(client, found->second, due);
}

void IoLoop::Remove(Client* client) {
  std::lock_guard lock(d->mutex);
  auto found = d->clients.find(client);
  if (found != d->clients.end())
    d->Forget(found);
}

int IoLoop::ClientCount() const {
  std::lock_guard lock(d->mutex);
  return int(d->clients.size());
}

} // namespace devsim
