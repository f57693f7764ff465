#pragma once
// Sockets of the simulated-device link, on loopback only.
//
// The simulated devices live on 127.0.0.0/8: listeners refuse any other address, and the client
// connects elsewhere only when asked to. No name look-up happens: a host is a dotted IPv4
// address or "localhost". Every blocking step takes a deadline, in NowMs() time.

#include <QString>

#include <cstdint>

namespace devsim {

// The monotonic milliseconds of the platform sockets' deadlines.
std::int64_t NowMs();

class Socket {
public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() { Close(); }
  Socket(Socket&& other) noexcept : fd_(other.Release()) {}
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Close();
  int Release();

private:
  int fd_ = -1;
};

// A dotted IPv4 address or "localhost", in host byte order.
bool ParseIPv4(const QString& host, std::uint32_t* address);
bool IsLoopback(std::uint32_t address);
QString IPv4Text(std::uint32_t address);

enum class ConnectResult { Ok, Unreachable, TimedOut, NotAllowed };

// A connected non-blocking TCP socket; waits at most timeoutMs for the connection.
Socket ConnectTcp(const QString& host, std::uint16_t port, int timeoutMs, bool loopbackOnly,
                  ConnectResult* result, QString* error);
// A non-blocking listening TCP socket on a loopback address; port 0 takes a free one.
Socket ListenTcp(const QString& address, std::uint16_t port, std::uint16_t* boundPort,
                 QString* error);
// A non-blocking UDP socket bound to a loopback address; port 0 takes a free one.
Socket BindUdp(const QString& address, std::uint16_t port, std::uint16_t* boundPort,
               QString* error);
// Accepts one pending connection (non-blocking), or an invalid socket.
Socket Accept(int listenFd);

// Sends every byte before the deadline. False on error, closed peer or time-out.
bool SendAll(int fd, const char* data, qsizetype size, std::int64_t deadlineMs);
// One non-blocking read: bytes read, 0 when the peer closed, -1 on error, -2 when nothing waits.
qsizetype ReadSome(int fd, char* buffer, qsizetype capacity);
// One non-blocking write: bytes written, -1 on error, -2 when the socket is full.
qsizetype WriteSome(int fd, const char* data, qsizetype size);

// Wakes a thread that waits in poll(): its fd turns readable after Wake().
class Waker {
public:
  Waker();
  ~Waker();
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;
  int fd() const { return fd_; }
  void Wake();
  void Drain();

private:
  int fd_ = -1;
};

} // namespace devsim
