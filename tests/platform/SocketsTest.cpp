/*
 * Exercises the socket helpers over the loopback interface: connecting within a time limit,
 * converting addresses, counting down deadlines and resolving names. A listener on a free port and
 * a name server that never answers stand in for the network.
 */
#include "platform/Sockets.h"
#include "support/SilentNameServer.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// A loopback listener on a free port.
struct Listener {
  // The port is left at 0, so the system picks a free one at bind, and getsockname then reports
  // which. Connections complete in the listen queue, so nothing needs to call accept.
  Listener() : fd(OpenTcpSocket()) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), len);
    ::listen(fd, 4);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
  }
  ~Listener() { CloseSocket(fd); }
  int fd;
  int port = 0;
};

bool isNonBlocking(int fd) { return (::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

} // namespace

TEST(Sockets, ConnectKeepsTheBlockingMode) {
  Listener listener;
  std::uint32_t loopback = 0;
  ASSERT_TRUE(ParseDottedAddress("127.0.0.1", &loopback));
  // Both modes are tried, because ConnectWithin must leave the socket in the mode it found.
  for (const bool nonBlocking : {false, true}) {
    const int fd = OpenTcpSocket();
    ASSERT_TRUE(SetBlocking(fd, !nonBlocking));
    EXPECT_TRUE(ConnectWithin(fd, loopback, listener.port, 1000));
    EXPECT_EQ(isNonBlocking(fd), nonBlocking);
    CloseSocket(fd);
  }
}

TEST(Sockets, DottedAddressRoundTrip) {
  std::uint32_t address = 0;
  ASSERT_TRUE(ParseDottedAddress("10.1.2.254", &address));
  EXPECT_EQ(DottedAddress(address), "10.1.2.254");
  for (const char* bad : {"", "10.1.2", "10.1.2.256", "host.example", " 10.1.2.3"})
    EXPECT_FALSE(ParseDottedAddress(bad, &address)) << bad;
}

TEST(Sockets, DeadlineAtCountsInNowMs) {
  // A deadline already past gives 0, not a negative number, as -1 is what an unlimited one
  // returns.
  EXPECT_EQ(Deadline::At(NowMs() - 1).RemainingMs(), 0);
  const int left = Deadline::At(NowMs() + 60000).RemainingMs();
  EXPECT_GT(left, 59000);
  EXPECT_LE(left, 60000);
  EXPECT_EQ(Deadline(-1).RemainingMs(), -1);
}

TEST(Sockets, ANameLookUpKeepsItsDeadline) {
  SilentNameServer server;
  const std::uint32_t loopback = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(ResolveHostAddress("127.0.0.1", 0), loopback) << "a dotted address needs no look-up";
  EXPECT_EQ(ResolveHostAddress("localhost", 5000), loopback) << "from the hosts file";

  const std::int64_t start = NowMs();
  const std::uint32_t address = ResolveHostAddress("camera.silent.test", 300);
  // Copied at once, before another call can change errno.
  const int error = errno;
  const std::int64_t took = NowMs() - start;
  EXPECT_EQ(address, 0u);
  EXPECT_EQ(error, ETIMEDOUT);
  // Slightly under the 300 ms asked for, to allow for timer rounding.
  EXPECT_GE(took, 290);
  EXPECT_LT(took, 2500) << "the resolver itself waits 5 s for each try";
  EXPECT_TRUE(server.Asked(2000)) << "the question went to the silent server";
}
