/*
 * Creates and drives the non-blocking IPv4 sockets under the devsim links, and holds an eventfd
 * that can wake a waiting thread. Addresses pass between these functions in host byte order and
 * are swapped where they meet system calls or platform helpers. TCP listeners and UDP sockets
 * share one bind path that accepts loopback addresses only; outgoing connections apply that limit
 * on request. Failures come back as an empty Socket or a negative count.
 */
#include "adapters/DevsimSocket.h"

#include "platform/Sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace devsim {

std::int64_t NowMs() { return ::NowMs(); }

// Without the self check, moving a Socket onto itself would close its descriptor and leave it at
// -1.
Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

void Socket::Close() {
  if (fd_ >= 0)
    ::close(fd_);
  // Makes a second Close a no-op; the system may already have given the old number to another open
  // file.
  fd_ = -1;
}

// Hands the descriptor over unclosed: closing it is now the caller's job.
int Socket::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool ParseIPv4(const QString& host, std::uint32_t* address) {
  const QString text = host.trimmed();
  if (text.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
    *address = INADDR_LOOPBACK;
    return true;
  }
  std::uint32_t networkOrder = 0;
  if (!ParseDottedAddress(text.toLatin1().constData(), &networkOrder))
    return false;
  *address = ntohl(networkOrder);
  return true;
}

bool IsLoopback(std::uint32_t address) { return (address >> 24) == 127; }

QString IPv4Text(std::uint32_t address) {
  return QString::fromStdString(DottedAddress(htonl(address)));
}

namespace {

QString ErrnoText(const char* what) {
  return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                      QString::fromLocal8Bit(std::strerror(errno)));
}

sockaddr_in Endpoint(std::uint32_t address, std::uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(address);
  sa.sin_port = htons(port);
  return sa;
}

Socket BindLoopback(int type, const QString& address, std::uint16_t port, std::uint16_t* boundPort,
                    QString* error) {
  std::uint32_t ip = 0;
  if (!ParseIPv4(address, &ip) || !IsLoopback(ip)) {
    if (error)
      *error = QStringLiteral("%1 is not a loopback address").arg(address);
    return {};
  }
  Socket s(::socket(AF_INET, type | SOCK_CLOEXEC, 0));
  if (!s.valid() || !SetBlocking(s.fd(), false)) {
    if (error)
      *error = ErrnoText("socket");
    return {};
  }
  const int on = 1;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in sa = Endpoint(ip, port);
  if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    if (error)
      *error =
          ErrnoText(QStringLiteral("bind %1:%2").arg(address).arg(port).toLatin1().constData());
    return {};
  }
  if (type == SOCK_STREAM && ::listen(s.fd(), 16) != 0) {
    if (error)
      *error = ErrnoText("listen");
    return {};
  }
  // With port 0 the system picks a free port, so the real number has to be read back.
  socklen_t len = sizeof sa;
  ::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&sa), &len);
  if (boundPort)
    *boundPort = ntohs(sa.sin_port);
  return s;
}

} // namespace

Socket ConnectTcp(const QString& host, std::uint16_t port, int timeoutMs, bool loopbackOnly,
                  ConnectResult* result, QString* error) {
  auto fail = [&](ConnectResult r, const QString& why) {
    *result = r;
    if (error)
      *error = why;
    return Socket();
  };
  std::uint32_t ip = 0;
  if (!ParseIPv4(host, &ip))
    return fail(ConnectResult::Unreachable, QStringLiteral("%1 is not an IPv4 address").arg(host));
  // Checked before a socket exists, so a refused address never sees a packet.
  if (loopbackOnly && !IsLoopback(ip))
    return fail(ConnectResult::NotAllowed,
                QStringLiteral("%1 is not a loopback address").arg(host));
  if (port == 0)
    return fail(ConnectResult::Unreachable, QStringLiteral("port 0"));
  Socket s(OpenTcpSocket());
  if (!s.valid() || !SetBlocking(s.fd(), false))
    return fail(ConnectResult::Unreachable, ErrnoText("socket"));
  // Sends small messages at once instead of holding them until earlier data is acknowledged.
  const int on = 1;
  ::setsockopt(s.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (!ConnectWithin(s.fd(), htonl(ip), port, timeoutMs)) {
    if (errno == ETIMEDOUT)
      return fail(ConnectResult::TimedOut, QStringLiteral("connection timed out"));
    return fail(ConnectResult::Unreachable, ErrnoText("connect"));
  }
  *result = ConnectResult::Ok;
  return s;
}

Socket ListenTcp(const QString& address, std::uint16_t port, std::uint16_t* boundPort,
                 QString* error) {
  return BindLoopback(SOCK_STREAM, address, port, boundPort, error);
}

Socket BindUdp(const QString& address, std::uint16_t port, std::uint16_t* boundPort,
               QString* error) {
  return BindLoopback(SOCK_DGRAM, address, port, boundPort, error);
}

Socket Accept(int listenFd) {
  // On Linux an accepted socket does not inherit the listener's non-blocking mode, so it is
  // requested here.
  const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd >= 0) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  return Socket(fd);
}

bool SendAll(int fd, const char* data, qsizetype size, std::int64_t deadlineMs) {
  return ::SendAll(fd, data, std::size_t(size), Deadline::At(deadlineMs));
}

// Returns the bytes read, 0 when a stream peer has closed, -2 when nothing is waiting yet, or -1
// on an error.
qsizetype ReadSome(int fd, char* buffer, qsizetype capacity) {
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, size_t(capacity), 0);
    if (n >= 0)
      return n;
    if (errno == EINTR)
      continue;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? -2 : -1;
  }
}

qsizetype WriteSome(int fd, const char* data, qsizetype size) {
  for (;;) {
    // May take only part of the data, leaving the rest to the caller. MSG_NOSIGNAL turns a closed
    // peer into an EPIPE error instead of a process-ending SIGPIPE.
    const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
    if (n >= 0)
      return n;
    if (errno == EINTR)
      continue;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? -2 : -1;
  }
}

Waker::Waker() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Waker::~Waker() {
  if (fd_ >= 0)
    ::close(fd_);
}

// Adds 1 to the counter, which keeps the descriptor readable until Drain. Wakes merge: after
// three, one Drain reads 3 and resets it to 0.
void Waker::Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

// With no wake pending the read fails at once instead of blocking.
void Waker::Drain() {
  std::uint64_t value = 0;
  [[maybe_unused]] const ssize_t n = ::read(fd_, &value, sizeof value);
}

} // namespace devsim
