#include "servers/HttpConnectionGuard.h"

#include "foundation/DebugTrace.h"

#include <QHash>
#include <QHostAddress>

#include <algorithm>
#include <tuple>

#include <arpa/inet.h>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often the sockets are looked at while connections are open.
constexpr std::chrono::milliseconds kLookEvery(50);

int PortOf(const sockaddr_storage& a) {
  return a.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port)
                                 : ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
}

} // namespace

bool ListenerTakes(const QHostAddress& local, const std::vector<QHostAddress>& listeners) {
  return std::any_of(listeners.begin(), listeners.end(), [&](const QHostAddress& listener) {
    return listener == QHostAddress(QHostAddress::AnyIPv6) ||
           (listener == QHostAddress(QHostAddress::AnyIPv4) &&
            local.protocol() == QAbstractSocket::IPv4Protocol) ||
           listener.isEqual(local, QHostAddress::ConvertV4MappedToIPv4);
  });
}

namespace {

// The address as IPv4 when it is an IPv4 address mapped into IPv6.
QHostAddress Plain(const sockaddr_storage& a) {
  QHostAddress address(reinterpret_cast<const sockaddr*>(&a));
  bool v4 = false;
  if (const quint32 plain = address.toIPv4Address(&v4); v4)
    address = QHostAddress(plain);
  return address;
}

struct PortSocket {
  ServiceSocket socket;
  QHostAddress local;
  bool listening = false;
};

std::vector<PortSocket> SocketsOnPort(int port) {
  std::vector<PortSocket> found;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir)
    return found;
  while (const dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    struct stat status {};
    if (end == entry->d_name || *end || fd == ::dirfd(dir) || ::fstat(int(fd), &status) != 0 ||
        !S_ISSOCK(status.st_mode))
      continue;
    sockaddr_storage local{};
    socklen_t localSize = sizeof local;
    if (::getsockname(int(fd), reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        (local.ss_family != AF_INET && local.ss_family != AF_INET6) || PortOf(local) != port)
      continue;
    int listening = 0;
    socklen_t flagSize = sizeof listening;
    ::getsockopt(int(fd), SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagSize);
    sockaddr_storage remote{};
    socklen_t remoteSize = sizeof remote;
    if (!listening &&
        ::getpeername(int(fd), reinterpret_cast<sockaddr*>(&remote), &remoteSize) != 0)
      continue;
    const QString peer = listening ? QString() : Plain(remote).toString();
    found.push_back({{int(fd), quint64(status.st_ino), peer, listening ? 0 : PortOf(remote)},
                     Plain(local),
                     listening != 0});
  }
  ::closedir(dir);
  return found;
}

} // namespace

// A socket of this process may have the port as its own without being the service's: an outgoing
// connection from another local address can be given the same port number. Only the sockets on
// an address the service listens on are its.
std::vector<ServiceSocket> ServiceSocketsOnPort(int port) {
  const std::vector<PortSocket> sockets = SocketsOnPort(port);
  std::vector<QHostAddress> listeners;
  for (const PortSocket& s : sockets)
    if (s.listening)
      listeners.push_back(s.local);
  std::vector<ServiceSocket> found;
  for (const PortSocket& s : sockets)
    if (!s.listening && ListenerTakes(s.local, listeners))
      found.push_back(s.socket);
  return found;
}

namespace {

// Shuts the socket down if the descriptor still is that socket: a copy of it is checked, so one
// closed and reused meanwhile is never touched. No refusal is written: a worker may be writing a
// reply on it already.
void ShutDownIfStillSocket(int fd, quint64 id) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0)
    return;
  struct stat status {};
  if (::fstat(copy, &status) == 0 && quint64(status.st_ino) == id)
    ::shutdown(copy, SHUT_RDWR);
  ::close(copy);
}

} // namespace

std::vector<ConnectionVerdict> JudgeConnections(const std::vector<WatchedConnection>& connections,
                                                qint64 nowMs, const HttpLimits& limits) {
  std::vector<ConnectionVerdict> verdicts(connections.size(), ConnectionVerdict::Keep);
  std::vector<size_t> order(connections.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  // Socket inodes come from per-CPU batches, so among connections first seen in one look they
  // only roughly give the order of arrival; one seen in an earlier look is older whatever its
  // inode.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return std::tie(connections[a].sinceMs, connections[a].id) <
           std::tie(connections[b].sinceMs, connections[b].id);
  });
  QHash<QString, int> held;
  for (const size_t i : order) {
    const WatchedConnection& c = connections[i];
    if (c.cut)
      continue;
    if (++held[c.address] > limits.connectionsPerAddress)
      verdicts[i] = ConnectionVerdict::Refuse;
    else if (nowMs - c.sinceMs >= limits.wholeConnectionMs)
      verdicts[i] = ConnectionVerdict::Cut;
  }
  return verdicts;
}

HttpConnectionGuard::HttpConnectionGuard(const HttpLimits& limits)
    : limits_(limits), watcher_([this] { run(); }) {}

HttpConnectionGuard::~HttpConnectionGuard() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  watcher_.join();
}

void HttpConnectionGuard::SetPort(int port) { port_ = port; }

void HttpConnectionGuard::ConnectionBegan() {
  {
    std::lock_guard lock(mutex_);
    ++open_;
    news_ = true;
  }
  wake_.notify_all();
}

void HttpConnectionGuard::ConnectionEnded() {
  std::lock_guard lock(mutex_);
  --open_;
}

void HttpConnectionGuard::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    news_ = false;
    lock.unlock();
    scan();
    lock.lock();
    if (open_ > 0 || !seen_.empty())
      wake_.wait_for(lock, kLookEvery, [this] { return stopping_ || news_; });
    else
      wake_.wait(lock, [this] { return stopping_ || news_; });
  }
}

void HttpConnectionGuard::scan() {
  const int port = port_;
  if (port <= 0)
    return;
  const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - epoch_)
                         .count();
  const std::vector<ServiceSocket> sockets = ServiceSocketsOnPort(port);
  std::map<quint64, WatchedConnection> still;
  std::vector<WatchedConnection> connections;
  for (const ServiceSocket& s : sockets) {
    const auto known = seen_.find(s.id);
    still[s.id] = known != seen_.end() ? known->second : WatchedConnection{s.id, s.address, now};
    connections.push_back(still[s.id]);
  }
  seen_ = std::move(still);
  const std::vector<ConnectionVerdict> verdicts = JudgeConnections(connections, now, limits_);
  for (size_t i = 0; i < verdicts.size(); ++i) {
    if (verdicts[i] == ConnectionVerdict::Keep)
      continue;
    const bool refuse = verdicts[i] == ConnectionVerdict::Refuse;
    ShutDownIfStillSocket(sockets[i].fd, sockets[i].id);
    seen_[sockets[i].id].cut = true;
    DebugTrace(refuse ? u"HTTP: %s holds too many connections; one refused\n"
                      : u"HTTP: a connection from %s ran out of time; cut\n",
               sockets[i].address);
  }
}
