#pragma once
// The one I/O thread of every simulated-device link in the process: it waits on all their
// sockets at once (epoll) and on the clients' timers, and calls the client whose socket turned
// readable or whose time came. A client's calls never overlap and never come after Remove
// returned. Calls run with the loop's lock held, so they must be short and must not block; they
// may call Watch, Reschedule and Remove.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

namespace devsim {

class Waker;

class IoLoop {
public:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

  class Client {
  public:
    virtual ~Client() = default;
    // The socket is readable; buffer is the loop's, for one read at a time. Returns the client's
    // next due time (NowMs() time, kNever for none).
    virtual std::int64_t OnReadable(char* buffer, std::size_t capacity) = 0;
    // The due time came (or the loop looked early); returns the next due time.
    virtual std::int64_t OnTimer(std::int64_t now) = 0;
  };

  // The process's loop; its thread starts with the first client.
  static IoLoop& Shared();

  IoLoop();
  ~IoLoop();
  IoLoop(const IoLoop&) = delete;
  IoLoop& operator=(const IoLoop&) = delete;

  // Adds the client, or changes its socket (-1: none, timers only) and its due time.
  void Watch(Client* client, int fd, std::int64_t due);
  void Reschedule(Client* client, std::int64_t due);
  // After it returns the loop never calls the client again (unless called from the client's own
  // call). The client closes its socket itself.
  void Remove(Client* client);
  int ClientCount() const;

private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

} // namespace devsim
