// Hundreds of clients from a few addresses that send slowly or never read hold a few connections
// each; the others are refused at once, and everyone else is answered while they hold on. A
// connection on which nothing moves ends after the idle time-out; one that moves, however slowly,
// does not.
#include "HttpFixture.h"

#include "support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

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
  ASSERT_TRUE(StartWith({HttpLimits().connectionsPerAddress, HttpLimits().connections, 600, 600}));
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

int ClosedCount(const std::vector<int>& fds) {
  return int(std::count_if(fds.begin(), fds.end(), ClosedByServer));
}

TEST_F(HttpAddressLimits, AnAddressHoldsItsFewAndGetsRoomAgainWhenTheyGo) {
  ASSERT_TRUE(StartWith({3, HttpLimits().connections, 600, 600}));
  std::vector<int> held;
  for (int i = 0; i < 5; ++i) {
    held.push_back(OpenAndSend(port, "GET /index.html HTTP/1.1\r\n", "127.0.0.1", "127.0.6.1"));
    ASSERT_GE(held.back(), 0);
  }
  // The pool's threads accept side by side: which two are refused, and when the held three are
  // counted, is theirs to order.
  ASSERT_TRUE(WaitUntil([&] { return ClosedCount(held) == 2; }, kWaitMs));
  EXPECT_TRUE(WaitUntil([&] { return service->Connections() == 3; }, kWaitMs))
      << service->Connections() << " counted";
  EXPECT_EQ(ClosedCount(held), 2) << "no more than the two over the limit are refused";
  EXPECT_TRUE(RawExchange(port, "GET /index.html HTTP/1.1\r\n\r\n", "127.0.0.1", "127.0.6.2")
                  .endsWith(kIndexPage))
      << "another address is answered";
  for (const int fd : held)
    ::close(fd);
  EXPECT_TRUE(WaitUntil(
      [&] {
        return RawExchange(port, "GET /index.html HTTP/1.1\r\n\r\n", "127.0.0.1", "127.0.6.1")
            .endsWith(kIndexPage);
      },
      kWaitMs))
      << "the address has its room again";
}

// Nothing moving ends a connection after the idle time-out: a head that stops, a reply that is
// not read. A head sent bit by bit and a reply read bit by bit go on for several times as long.
TEST_F(HttpAddressLimits, OnlyAConnectionOnWhichNothingMovesEndsAfterTheIdleTimeOut) {
  const int idleSeconds = std::max(1, Scaled(1000) / 1000);
  ASSERT_TRUE(
      StartWith({HttpLimits().connectionsPerAddress, HttpLimits().connections, idleSeconds}));
  const int silent = OpenAndSend(port, "GET /index.html HTTP/1.1\r\nHost: x\r\n");
  const int trickling = OpenAndSend(port, "GET /index.html HTTP/1.1\r\n");
  const int reader =
      OpenAndSend(port, "GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n", "127.0.0.1", nullptr, 16384);
  ASSERT_TRUE(silent >= 0 && trickling >= 0 && reader >= 0);
  QElapsedTimer moving;
  moving.start();
  qint64 received = 0;
  bool silentClosed = false;
  while (moving.elapsed() < 3 * 1000 * idleSeconds) {
    ASSERT_EQ(::send(trickling, "X: 1\r\n", 6, MSG_NOSIGNAL), 6) << moving.elapsed() << " ms";
    char buffer[8192];
    const ssize_t n = ::recv(reader, buffer, sizeof buffer, MSG_DONTWAIT);
    ASSERT_TRUE(n > 0 || (n < 0 && errno == EAGAIN)) << moving.elapsed() << " ms";
    received += std::max<ssize_t>(n, 0);
    silentClosed = silentClosed || ClosedByServer(silent);
    QThread::msleep(100);
  }
  EXPECT_TRUE(silentClosed || WaitUntil([&] { return ClosedByServer(silent); }, kWaitMs))
      << "a head that stopped";
  EXPECT_FALSE(ClosedByServer(trickling));
  EXPECT_GT(received, 0);
  ASSERT_EQ(::send(trickling, "\r\n", 2, MSG_NOSIGNAL), 2);
  EXPECT_TRUE(ReadToEnd(trickling).endsWith(kIndexPage)) << "the slow head is answered in the end";
  // The reader stops reading: once the socket buffers are full, nothing moves. Its close waits
  // behind the data it does not read, so the service's count shows it.
  EXPECT_TRUE(WaitUntil([&] { return service->Connections() == 0; }, kWaitMs))
      << service->Connections() << " open";
  ::close(silent);
  ::close(reader);
}

// The descriptors of this process that are open on the file.
int OpenOn(const QString& file) {
  int n = 0;
  for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files))
    n += fd.symLinkTarget() == file;
  return n;
}

TEST_F(HttpAddressLimits, DownloadsOfAFileShareOneDescriptorOfIt) {
  ASSERT_TRUE(StartWith({}));
  const QString big = QFileInfo(home.path("www/big.bin")).canonicalFilePath();
  std::vector<int> readers;
  for (int i = 0; i < 20; ++i) {
    const QByteArray source = "127.0.6." + QByteArray::number(1 + i % 2);
    readers.push_back(
        OpenAndSend(port, "GET /big.bin HTTP/1.1\r\n\r\n", "127.0.0.1", source.constData(), 16384));
    ASSERT_GE(readers.back(), 0);
  }
  // Every download has begun once every reader has bytes waiting.
  ASSERT_TRUE(WaitUntil(
      [&] {
        char first[16];
        return std::all_of(readers.begin(), readers.end(), [&](int fd) {
          return ::recv(fd, first, sizeof first, MSG_PEEK | MSG_DONTWAIT) > 0;
        });
      },
      kWaitMs));
  EXPECT_EQ(OpenOn(big), 1);
  // A new copy of the file under its name is a file of its own.
  Write("www/big.new", "new\n");
  ASSERT_TRUE(QFile::remove(home.path("www/big.bin")));
  ASSERT_TRUE(QFile::rename(home.path("www/big.new"), home.path("www/big.bin")));
  EXPECT_TRUE(Get("/big.bin").endsWith("\r\n\r\nnew\n"));
  for (const int fd : readers)
    ::close(fd);
  EXPECT_TRUE(WaitUntil([&] { return OpenOn(big + " (deleted)") + OpenOn(big) == 0; }, kWaitMs))
      << "the last download lets go of the file";
}

// The device list of many devices is longer than the socket takes at once: the rest goes out as
// its client reads, slowly, without a thread waiting on it.
TEST_F(HttpAddressLimits, ALongAnswerGoesOutWhileItsClientReadsSlowly) {
  ASSERT_TRUE(ExecuteSql("insert into AreaMng(AreaName,ParentAreaID) values('Hall',0)"));
  ASSERT_TRUE(ExecuteSql("with recursive n(i) as (select 1 union all select i+1 from n where "
                         "i<20000) insert into DevMng(AreaID,ServerName,DevIP,nType) select 1, "
                         "'Camera '||i, '127.0.1.1', 64 from n"));
  ASSERT_TRUE(StartWith({HttpLimits().connectionsPerAddress, HttpLimits().connections,
                         std::max(1, Scaled(1000) / 1000)}));
  const QByteArray request = "GET /vb.htm?cmd=get&device=all&username=admin HTTP/1.1\r\n" +
                             BasicHeader("admin", "admin-pw") + "\r\n";
  const QByteArray whole = RawExchange(port, request);
  ASSERT_GT(whole.size(), 2 << 20) << whole.left(300).toStdString();
  ASSERT_EQ(whole.count("<node"), 20001);
  const int fd = OpenAndSend(port, request, "127.0.0.1", "127.0.6.3", 16384);
  ASSERT_GE(fd, 0);
  QByteArray slow;
  bool ended = false;
  EXPECT_TRUE(WaitUntil(
      [&] {
        char buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        ended = n == 0 || (n < 0 && errno != EAGAIN);
        if (n > 0)
          slow.append(buffer, n);
        QThread::msleep(5);
        return ended;
      },
      kLongWaitMs));
  ::close(fd);
  const auto body = [](const QByteArray& reply) { return reply.mid(reply.indexOf("\r\n\r\n")); };
  EXPECT_TRUE(body(slow) == body(whole)) << slow.size() << " of " << whole.size() << " bytes";

  // A client that stops reading such an answer is cut after the idle time-out, and does not
  // hold the service when it stops.
  const auto stalledClient = [&](const char* source) {
    const int fd = OpenAndSend(port, request, "127.0.0.1", source, 16384);
    char first[16];
    EXPECT_TRUE(WaitUntil(
        [&] { return ::recv(fd, first, sizeof first, MSG_PEEK | MSG_DONTWAIT) > 0; }, kWaitMs));
    return fd;
  };
  const int stalled = stalledClient("127.0.6.4");
  EXPECT_TRUE(WaitUntil([&] { return service->Connections() == 0; }, kWaitMs));
  const int stopped = stalledClient("127.0.6.5");
  service->Stop();
  EXPECT_FALSE(service->IsRunning());
  ::close(stalled);
  ::close(stopped);
}

} // namespace
