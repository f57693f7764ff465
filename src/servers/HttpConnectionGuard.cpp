/*
 * Watches the registered connections from a thread of its own and shuts down the sockets that are
 * overdue. Add, SetPhase and Remove keep the table current from the callers' threads, while Run
 * wakes at intervals and has Look compare each socket's byte count with the one before.
 * HttpConnectionOverdue makes the decision from times and counts alone. One mutex covers the table
 * and the flags.
 */
#include "servers/HttpConnectionGuard.h"

#include <linux/tcp.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>

namespace {

// A steady clock, so that setting the system time neither ends connections nor prolongs them.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What has moved on the socket either way so far, as the kernel counts it.
std::uint64_t Moved(int fd) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
    return 0;
  return info.tcpi_bytes_acked + info.tcpi_bytes_received;
}

} // namespace

bool HttpConnectionOverdue(const HttpConnectionState& c, std::int64_t nowMs,
                           const HttpGuardTimes& times) {
  switch (c.phase) {
  case HttpConnectionPhase::Handling: return false;
  case HttpConnectionPhase::Head:
    if (times.headMs > 0 && nowMs - c.startedMs >= times.headMs)
      return true;
    break;
  case HttpConnectionPhase::Reply: {
    // With idleMs 60000, a pause under 60 s is fine and one of 240 s ends the reply. Between them
    // the average decides: 1,200,000 bytes, all moved in the first 40 s, make 12000 bytes a second
    // at 100 s, which is kept, but 8000 at 150 s, which is under 8192 and ends it.
    const std::int64_t still = nowMs - c.movedMs;
    if (times.idleMs <= 0 || still < times.idleMs)
      return false;
    if (still >= kHttpReplyPauses * times.idleMs)
      return true;
    const std::int64_t replyMs = std::max<std::int64_t>(nowMs - c.replyMs, 1);
    return std::int64_t(c.replyBytes) * 1000 / replyMs < kHttpMovingBytesPerSecond;
  }
  }
  // Only the Head phase gets here, so a silent client can be ended before its head deadline.
  return times.idleMs > 0 && nowMs - c.movedMs >= times.idleMs;
}

// thread_ is the last member declared, so all that Run uses exists before the thread starts.
HttpConnectionGuard::HttpConnectionGuard(const HttpGuardTimes& times)
    : times_(times), thread_([this] { Run(); }) {}

HttpConnectionGuard::~HttpConnectionGuard() {
  {
    // Set under the mutex, or the thread could test the flag, miss the notification and sleep out
    // its period.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void HttpConnectionGuard::Add(const void* connection, int fd) {
  const std::int64_t now = NowMs();
  std::lock_guard lock(mutex_);
  Entry entry;
  entry.fd = fd;
  entry.state.startedMs = entry.state.movedMs = now;
  entry.moved = Moved(fd);
  entries_[connection] = entry;
  loaded_ = true;
}

void HttpConnectionGuard::SetPhase(const void* connection, HttpConnectionPhase phase) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(connection);
  if (it == entries_.end())
    return;
  Entry& entry = it->second;
  // Only the change into Reply starts the average; repeating the phase does not reset it.
  if (phase == HttpConnectionPhase::Reply && entry.state.phase != phase) {
    entry.state.replyMs = NowMs();
    entry.replyStart = entry.moved;
  }
  entry.state.phase = phase;
}

void HttpConnectionGuard::Remove(const void* connection) {
  // Look holds this mutex while it uses descriptors, so after the return the caller may close the
  // socket and its number may be reused.
  std::lock_guard lock(mutex_);
  entries_.erase(connection);
}

bool HttpConnectionGuard::Look(std::int64_t nowMs) {
  for (auto& [connection, entry] : entries_) {
    if (entry.ended)
      continue;
    const std::uint64_t moved = Moved(entry.fd);
    if (moved != entry.moved) {
      entry.moved = moved;
      entry.state.movedMs = nowMs;
      entry.state.replyBytes = moved - entry.replyStart;
    }
    if (HttpConnectionOverdue(entry.state, nowMs, times_)) {
      // The entry stays until Remove, and the mark keeps later looks from shutting it down again.
      entry.ended = true;
      ::shutdown(entry.fd, SHUT_RDWR);
    }
  }
  // Idle for a whole look, so that the library has freed what it kept of the last connections.
  const bool wentIdle = entries_.empty() && idleBefore_ && loaded_;
  idleBefore_ = entries_.empty();
  // Cleared so that memory is given back once for each load, not at every idle look.
  loaded_ = loaded_ && !wentIdle;
  return wentIdle;
}

void HttpConnectionGuard::Run() {
  // Often enough that a limit is kept to a quarter of itself, never busily.
  const std::int64_t shortest = std::min(times_.idleMs > 0 ? times_.idleMs : 60000,
                                         times_.headMs > 0 ? times_.headMs : 60000);
  // Limits of 60000 and 30000 give 7500, cut to 1000 ms; a shortest limit of 2000 gives 500 ms.
  const auto period = std::chrono::milliseconds(std::clamp<std::int64_t>(shortest / 4, 50, 1000));
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, period, [this] { return stopping_; }))
    if (Look(NowMs())) {
      // Trimming can take a while, and callers must not wait for it. A stop meanwhile is not lost,
      // since wait_for tests stopping_ before it sleeps.
      lock.unlock();
      ::malloc_trim(0);
      lock.lock();
    }
}
