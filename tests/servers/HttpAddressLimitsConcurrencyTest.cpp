// Hundreds of clients from a few addresses that send slowly or never read hold a few connections
// each; the others are refused at once, and everyone else is answered while they hold on. A reply
// that its client reads ever so slowly ends at its deadline.
#include "HttpFixture.h"

#include "support/WaitUntil.h"

#include <QElapsedTimer>

#include <fcntl.h>
#include <sys/resource.h>

#include <iostream>

namespace {

constexpr int kAddresses = 10;
constexpr int kClientsPerAddress = 40;
constexpr qint64 kHugeFileBytes = qint64(1) << 30; // more than any socket buffers hold (sparse)

// Whether the server has closed its side, seen without reading what it sent.
bool ClosedByServer(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

class HttpAddressLimits : public HttpFixture {
protected:
  void SetUp() override {
    HttpFixture::SetUp();
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max; // two sockets a client, on both ends
    ::setrlimit(RLIMIT_NOFILE, &files);
    QFile big(home.path("www/big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(kHugeFileBytes));
  }
  bool StartWith(const HttpLimits& given) {
    limits = given;
    service = std::make_unique<HttpService>(
        HttpRequestHandler::Options{connection->Path(), "test", 1, &registry}, limits);
    const bool started = service->Start(Config(), home.dir());
    port = service->Port();
    return started && port > 0;
  }
  HttpLimits limits;
};

TEST_F(HttpAddressLimits, FourHundredSlowClientsFromTenAddressesStallNobodyElse) {
  // Deadlines beyond the test's time: the clients let in hold their workers until they go.
  ASSERT_TRUE(StartWith({HttpLimits().connectionsPerAddress, 600000, 600000}));
  const int held = limits.connectionsPerAddress;
  const struct {
    const char* name;
    QByteArray opening;
    bool closeSeen; // a client that never reads sees no close behind the reply it does not read
  } kinds[] = {
      {"slow heads", "GET /index.html HTTP/1.1\r\nX-Slow: 1\r\n", true},
      {"clients that never read", "GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n", false},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::vector<std::vector<int>> clients(kAddresses);
    for (int a = 0; a < kAddresses; ++a) {
      const QByteArray source = "127.0.7." + QByteArray::number(a + 1);
      for (int i = 0; i < kClientsPerAddress; ++i) {
        const int fd = OpenAndSend(port, kind.opening, "127.0.0.1", source.constData());
        ASSERT_GE(fd, 0) << source.constData() << " " << i;
        clients[a].push_back(fd);
      }
    }
    const auto closedOf = [](const std::vector<int>& fds) {
      return int(std::count_if(fds.begin(), fds.end(), ClosedByServer));
    };
    const auto closedAll = [&] {
      int n = 0;
      for (const auto& fds : clients)
        n += closedOf(fds);
      return n;
    };
    if (kind.closeSeen) {
      ASSERT_TRUE(
          WaitUntil([&] { return closedAll() == kAddresses * (kClientsPerAddress - held); }, 60000))
          << closedAll() << " closed";
    }

    qint64 slowest = 0;
    for (int i = 0; i < 20; ++i) {
      QElapsedTimer timer;
      timer.start();
      const QByteArray reply = RawExchange(port, "GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n",
                                           "127.0.0.1", "127.0.9.1");
      slowest = std::max(slowest, timer.elapsed());
      ASSERT_TRUE(reply.startsWith("HTTP/1.1 200 ") && reply.endsWith(kIndexPage))
          << i << ": " << reply.left(200).toStdString();
    }
    for (int a = 0; kind.closeSeen && a < kAddresses; ++a)
      EXPECT_EQ(closedOf(clients[a]), kClientsPerAddress - held)
          << "each address still holds its few, address " << a + 1;
    std::cout << kind.name << ": the slowest of 20 normal replies beside "
              << kAddresses * kClientsPerAddress << " slow clients took " << slowest << " ms\n";
    for (const auto& fds : clients)
      for (const int fd : fds)
        ::close(fd);
  }
}

// A client that reads a little now and then would keep its worker for as long as the file lasts.
TEST_F(HttpAddressLimits, AReplyReadSlowlyEndsAtItsDeadline) {
  ASSERT_TRUE(StartWith({HttpLimits().connectionsPerAddress, HttpLimits().requestMs, 1000}));
  const int fd =
      OpenAndSend(port, "GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n", "127.0.0.1", nullptr, 16384);
  ASSERT_GE(fd, 0);
  qint64 received = 0;
  bool ended = false;
  EXPECT_TRUE(WaitUntil(
      [&] {
        char buffer[16384];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        ended = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        received += std::max<ssize_t>(n, 0);
        QThread::msleep(20);
        return ended;
      },
      120000));
  ::close(fd);
  EXPECT_TRUE(ended);
  EXPECT_LT(received, kHugeFileBytes) << "cut before the whole file";
  EXPECT_EQ(Get("/index.html").endsWith(kIndexPage), true) << "the service goes on";
}

} // namespace
