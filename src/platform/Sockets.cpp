/*
 * IPv4 socket helpers whose waits are bounded by a time-out or a Deadline. Almost all waiting goes
 * through waitFor, a poll on one descriptor; connecting, sending and receiving build on it and
 * leave the reason for a failure in errno. Name look-ups cannot be polled, so they run on a
 * detached thread that shares a LookUp with the waiting caller. Addresses are in network byte
 * order throughout, ports in host order.
 */
#include "platform/Sockets.h"

#include "platform/Thread.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <resolv.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace {

// The steady clock does not jump when the system time is set, so deadlines keep their length.
std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits for events within timeoutMs (negative: no limit); 1 ready, 0 time-out, -1 error.
int waitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, timeoutMs);
    if (n < 0 && errno == EINTR)
      continue;
    // poll leaves errno alone on a time-out; setting it lets callers treat every result but 1 as a
    // failure with a reason.
    if (n == 0)
      errno = ETIMEDOUT;
    // poll reports a descriptor that is not open as an event, not as an error. Hang-ups and socket
    // errors do count as ready, and the call that follows reports them.
    if (n > 0 && (p.revents & POLLNVAL)) {
      errno = EBADF;
      return -1;
    }
    return n < 0 ? -1 : n > 0 ? 1 : 0;
  }
}

// Result of one look-up, held by both the caller and the worker through a shared_ptr, so whichever
// finishes last frees it. An address of 0 means not found.
struct LookUp {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::uint32_t address = 0;
};

// The name server of UseNameServer: its address above its port; 0 for the system's.
std::atomic<std::uint64_t> nameServer{0};

// Points the calling thread's resolver at the chosen name server, if any.
void applyNameServer() {
  const std::uint64_t server = nameServer.load();
  // res_init loads the system's configuration first; the lines below then replace its server list
  // with the single chosen one.
  if (!server || ::res_init() != 0)
    return;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(std::uint16_t(server & 0xFFFF));
  to.sin_addr.s_addr = std::uint32_t(server >> 16);
  _res.nscount = 1;
  _res.nsaddr_list[0] = to;
}

// Asks for IPv4 only and takes the first address of the answer; 0 when there is none.
std::uint32_t lookUpName(const char* host) {
  applyNameServer();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &list) != 0 || !list)
    return 0;
  const std::uint32_t address =
      reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(list);
  return address;
}

} // namespace

bool ParseDottedAddress(const char* text, std::uint32_t* address) {
  in_addr a{};
  if (!text || ::inet_pton(AF_INET, text, &a) != 1)
    return false;
  if (address)
    *address = a.s_addr;
  return true;
}

std::uint32_t ResolveHostAddress(const char* host, int timeoutMs) {
  std::uint32_t address = 0;
  if (!host || !*host)
    return 0;
  if (ParseDottedAddress(host, &address))
    return address;
  // getaddrinfo has no time-out of its own: it runs on a thread that may outlive the wait.
  auto lookUp = std::make_shared<LookUp>();
  try {
    // The name is copied into the thread because the caller's host may be gone once the wait has
    // timed out.
    StartProgramThread("resolve", [lookUp, name = std::string(host)] {
      const std::uint32_t found = lookUpName(name.c_str());
      std::lock_guard lock(lookUp->mutex);
      lookUp->address = found;
      lookUp->finished = true;
      lookUp->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    errno = EAGAIN;
    return 0;
  }
  std::unique_lock lock(lookUp->mutex);
  // Testing the flag covers a worker that finished before the wait began, as well as spurious
  // wake-ups. After a time-out the address is still 0.
  const auto finished = [&] { return lookUp->finished; };
  if (timeoutMs < 0)
    lookUp->done.wait(lock, finished);
  else if (!lookUp->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), finished))
    errno = ETIMEDOUT;
  return lookUp->address;
}

void UseNameServer(std::uint32_t address, int port) {
  // The port fills the low 16 bits and the address the 32 above, so both change in one atomic step
  // and a look-up never sees a mixed pair.
  nameServer = address ? std::uint64_t(address) << 16 | std::uint16_t(port) : 0;
}

std::string DottedAddress(std::uint32_t address) {
  const auto* b = reinterpret_cast<const unsigned char*>(&address);
  return std::to_string(b[0]) + '.' + std::to_string(b[1]) + '.' + std::to_string(b[2]) + '.' +
         std::to_string(b[3]);
}

std::int64_t NowMs() { return nowNs() / 1000000; }

Deadline::Deadline(int ms) : endNs_(ms < 0 ? -1 : nowNs() + std::int64_t(ms) * 1000000) {}

// whenMs is a time on the clock of NowMs. Negative values are raised to 0, since a negative end
// would mean no limit and not long past.
Deadline Deadline::At(std::int64_t whenMs) {
  Deadline d(0);
  d.endNs_ = std::max<std::int64_t>(whenMs, 0) * 1000000;
  return d;
}

int Deadline::RemainingMs() const {
  if (endNs_ < 0)
    return -1;
  const std::int64_t left = endNs_ - nowNs();
  // Rounds up: 1500000 ns give 2 ms. Rounding down would turn the last fraction of a millisecond
  // into 0 and report the time-out too early.
  return left <= 0 ? 0 : int((left + 999999) / 1000000);
}

int OpenTcpSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP); }

void CloseSocket(int fd) {
  if (fd >= 0)
    ::close(fd);
}

bool SetBlocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 &&
         ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

// Connects in non-blocking mode so that the wait can be limited, then puts the descriptor's flags
// back. On failure the socket stays open and remains the caller's to close.
bool ConnectWithin(int fd, std::uint32_t address, int port, int timeoutMs) {
  const int flags = fd < 0 ? -1 : ::fcntl(fd, F_GETFL);
  if (flags < 0 || port <= 0 || port > 65535 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
    return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(std::uint16_t(port));
  to.sin_addr.s_addr = address;
  bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
  if (!ok && errno == EINPROGRESS && waitFor(fd, POLLOUT, timeoutMs) == 1) {
    // A refused connection makes the socket writable as well, so only SO_ERROR tells success from
    // failure.
    int error = 0;
    socklen_t size = sizeof error;
    ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    if (!ok && error)
      errno = error;
  }
  // Restoring the flags may change errno, which still holds the reason for the failed connect.
  const int saved = errno;
  if (::fcntl(fd, F_SETFL, flags) != 0)
    return false;
  errno = saved;
  return ok;
}

// 1500 ms become 1 s and 500000 us. Zero or less leaves the timeval at zero, which means no
// time-out for these options.
bool SetSocketTimeout(int fd, int ms, bool receive) {
  timeval tv{};
  if (ms > 0) {
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
  }
  return ::setsockopt(fd, SOL_SOCKET, receive ? SO_RCVTIMEO : SO_SNDTIMEO, &tv, sizeof tv) == 0;
}

int WaitReadable(int fd, int timeoutMs) { return waitFor(fd, POLLIN, timeoutMs); }

// The deadline covers the whole block, each wait getting what is left of it. After false, part of
// the data may already have been sent.
bool SendAll(int fd, const char* data, std::size_t size, const Deadline& deadline) {
  while (size > 0) {
    if (waitFor(fd, POLLOUT, deadline.RemainingMs()) != 1)
      return false;
    // MSG_DONTWAIT keeps a blocking socket from holding the call past the deadline, and
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// Returns after the first piece that arrives, which may be shorter than size; 0 means that the
// peer has closed, -1 a failure or time-out.
int ReceiveWithin(int fd, char* buffer, int size, const Deadline& deadline) {
  for (;;) {
    if (waitFor(fd, POLLIN, deadline.RemainingMs()) != 1)
      return -1;
    const ssize_t n = ::recv(fd, buffer, size_t(size), MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    return int(n);
  }
}

// The reader holds copies of the descriptor number and the deadline: all its reads share one end
// time, and the socket must stay open while it is in use.
ByteSource SocketReader(int fd, const Deadline& deadline) {
  return
      [fd, deadline](char* buffer, int size) { return ReceiveWithin(fd, buffer, size, deadline); };
}
