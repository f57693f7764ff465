#pragma once
// What one address may hold of the HTTP service. The library gives each connection a worker until
// it closes, so a few addresses that send slowly or never read would otherwise hold every worker
// and nobody else would be answered. The guard watches the service's own sockets from beside the
// library: an address holds a few connections at once and one over that is closed at once; a
// connection that is not done by its deadline (request and reply as a whole,
// however slowly the client reads) is cut. Either way its socket is shut down, which ends
// whatever a worker waits for on it.

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

struct HttpLimits {
  int connectionsPerAddress = 10; // beyond the parallel connections of a browser or a client
  int requestMs = 5000;           // to send the whole request
  int wholeConnectionMs = 30000;  // the request and its whole reply
};

// One socket of the service as the guard has seen it.
struct WatchedConnection {
  quint64 id = 0;     // the socket's identity (its inode), roughly in the order of arrival
  QString address;    // the peer's
  qint64 sinceMs = 0; // when it was first seen
  bool cut = false;   // refused or cut already
};

// A connected socket of this process on a local port: the service's side of a connection.
struct ServiceSocket {
  int fd = -1;
  quint64 id = 0;  // its inode
  QString address; // the peer's (an IPv4 address mapped into IPv6 as IPv4)
  int peerPort = 0;
};
// The service's sockets on the port, found among this process's descriptors; the library does not
// hand them out.
std::vector<ServiceSocket> ServiceSocketsOnPort(int port);
// Whether a connection whose own address is local came in through one of the listening addresses.
bool ListenerTakes(const QHostAddress& local, const std::vector<QHostAddress>& listeners);

enum class ConnectionVerdict { Keep, Refuse, Cut };

// What becomes of each connection at nowMs: the newest of an address beyond its limit are
// refused, those past the whole deadline cut; refused and cut ones no longer count.
std::vector<ConnectionVerdict> JudgeConnections(const std::vector<WatchedConnection>& connections,
                                                qint64 nowMs, const HttpLimits& limits);

class HttpConnectionGuard {
public:
  explicit HttpConnectionGuard(const HttpLimits& limits);
  ~HttpConnectionGuard();
  HttpConnectionGuard(const HttpConnectionGuard&) = delete;
  HttpConnectionGuard& operator=(const HttpConnectionGuard&) = delete;

  // The port whose accepted connections are watched; nothing is watched before.
  void SetPort(int port);
  // From the library's workers: a connection began, or ended. While any is open the sockets are
  // looked at often; a new one at once.
  void ConnectionBegan();
  void ConnectionEnded();

private:
  void run();
  void scan();

  const HttpLimits limits_;
  std::atomic<int> port_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  int open_ = 0;
  bool news_ = false;
  bool stopping_ = false;
  std::map<quint64, WatchedConnection> seen_; // the watcher's own
  std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
  std::thread watcher_;
};
