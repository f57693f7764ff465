#include "servers/HttpConnectionGuard.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Two connections an address, a second as a whole. Verdicts: K keep, R refuse, C cut.
TEST(HttpConnectionGuard, AnAddressHoldsAFewConnectionsEachForABoundedTime) {
  const HttpLimits limits{2, 5000, 1000};
  const struct {
    const char* name;
    std::vector<WatchedConnection> connections;
    qint64 nowMs;
    const char* verdicts;
  } cases[] = {
      {"the newest beyond the limit", {{1, "a", 0}, {2, "a", 0}, {3, "a", 0}}, 10, "KKR"},
      {"newest by the system's order", {{9, "a", 0}, {2, "a", 0}, {5, "a", 0}}, 10, "RKK"},
      {"each address its own", {{1, "a", 0}, {2, "b", 0}, {3, "a", 0}, {4, "b", 0}}, 10, "KKKK"},
      {"refused and cut ones no longer count",
       {{1, "a", 0, true}, {2, "a", 0, true}, {3, "a", 0}, {4, "a", 0}},
       10,
       "KKKK"},
      {"a new one beside those held", {{1, "a", 0}, {2, "a", 0}, {3, "a", 900}}, 950, "KKR"},
      {"seen earlier is older whatever its inode",
       {{9, "a", 0}, {2, "a", 100}, {5, "a", 0}},
       150,
       "KRK"},
      {"at the deadline", {{1, "a", 0}, {2, "a", 1}}, 1000, "CK"},
      {"cut once", {{1, "a", 0, true}}, 5000, "K"},
  };
  for (const auto& c : cases) {
    std::string got;
    for (const ConnectionVerdict v : JudgeConnections(c.connections, c.nowMs, limits))
      got += v == ConnectionVerdict::Keep ? 'K' : v == ConnectionVerdict::Refuse ? 'R' : 'C';
    EXPECT_EQ(got, c.verdicts) << c.name;
  }
}

TEST(HttpConnectionGuard, AConnectionCountsWhenItCameThroughAListeningAddress) {
  const QHostAddress loopback("127.0.0.1");
  const struct {
    const char* name;
    const char* local;
    std::vector<QHostAddress> listeners;
    bool takes;
  } cases[] = {
      {"the listening address", "127.0.0.1", {loopback}, true},
      {"another local address", "127.0.9.1", {loopback}, false},
      {"every IPv4 address", "127.0.9.1", {QHostAddress(QHostAddress::AnyIPv4)}, true},
      {"every address of both kinds", "127.0.9.1", {QHostAddress(QHostAddress::AnyIPv6)}, true},
      {"IPv6 on an IPv4 listener", "::1", {QHostAddress(QHostAddress::AnyIPv4)}, false},
      {"no listener", "127.0.0.1", {}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ListenerTakes(QHostAddress(c.local), c.listeners), c.takes) << c.name;
}

// An outgoing connection of the same process may get the service's port number on another
// local address; it is not one of the service's, and the guard must never shut it down.
TEST(HttpConnectionGuard, AnOutgoingSocketOnTheSamePortIsNotTheServices) {
  const auto socketOn = [](const char* address, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, address, &a.sin_addr);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << address;
    return fd;
  };
  const int listener = socketOn("127.0.0.1", 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  sockaddr_in bound{};
  socklen_t size = sizeof bound;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &size);
  const int port = ntohs(bound.sin_port);
  const int client = socketOn("127.0.9.1", port);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
  const int accepted = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(accepted, 0);

  const std::vector<ServiceSocket> found = ServiceSocketsOnPort(port);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].fd, accepted);
  EXPECT_EQ(found[0].address, "127.0.9.1");
  EXPECT_EQ(found[0].peerPort, port);
  for (const int fd : {accepted, client, listener})
    ::close(fd);
}
