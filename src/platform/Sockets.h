#pragma once
// Blocking IPv4 TCP sockets with deadlines: what the system's HTTP clients are written with.
//
// Sockets are plain descriptors. Every wait is bounded: a name look-up or a connect by its
// time-out, a receive or a send by a Deadline, which counts real time (not the system Clock, which
// tests may stop). No call raises SIGPIPE. Failures leave errno set; a wait that ran out sets
// ETIMEDOUT.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The IPv4 address of a dotted text or a host name, in network order; 0 when it does not resolve
// within timeoutMs (negative: no limit). A dotted text needs no look-up. A look-up still running
// at the time is left to end by the resolver's own time-outs, on a thread of its own.
std::uint32_t ResolveHostAddress(const char* host, int timeoutMs);
// From now on name look-ups ask the server at address (network order) and port instead of the
// system's; address 0 gives the system's back. For tests that need a name server of their own.
void UseNameServer(std::uint32_t address, int port);
// True for a dotted IPv4 text ("10.0.0.1"), which then needs no name look-up.
bool ParseDottedAddress(const char* text, std::uint32_t* address);
// "%d.%d.%d.%d" of an address in network order.
std::string DottedAddress(std::uint32_t address);

// Milliseconds of the monotonic clock that deadlines count in.
std::int64_t NowMs();

class Deadline {
public:
  // Milliseconds from now; a negative value never runs out.
  explicit Deadline(int ms);
  // Runs out when NowMs() reaches whenMs.
  static Deadline At(std::int64_t whenMs);
  // Milliseconds left: 0 when passed, -1 when unbounded.
  int RemainingMs() const;

private:
  std::int64_t endNs_;
};

// A TCP socket, -1 on failure.
int OpenTcpSocket();
void CloseSocket(int fd);
bool SetBlocking(int fd, bool blocking);
// Connects within timeoutMs; the socket keeps its blocking mode. False on refusal, error or
// time-out.
bool ConnectWithin(int fd, std::uint32_t address, int port, int timeoutMs);
// SO_RCVTIMEO (receive) or SO_SNDTIMEO; ms <= 0 clears it.
bool SetSocketTimeout(int fd, int ms, bool receive);
// 1 when the socket becomes readable within timeoutMs (negative: no limit), 0 when not, -1 on
// error.
int WaitReadable(int fd, int timeoutMs);
// Sends every byte before the deadline.
bool SendAll(int fd, const char* data, std::size_t size, const Deadline& deadline);
// One receive before the deadline: the bytes read, 0 when the peer closed, -1 on failure.
int ReceiveWithin(int fd, char* buffer, int size, const Deadline& deadline);

// A source of reply bytes with recv's contract: bytes read, 0 at the end, below 0 on failure.
using ByteSource = std::function<int(char* buffer, int size)>;
ByteSource SocketReader(int fd, const Deadline& deadline);
