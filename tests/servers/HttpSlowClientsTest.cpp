// A hundred clients that send slowly or never read, from one address or many, leave the service
// answering everyone else at once, with a bounded number of threads.
#include "HttpFixture.h"

#include "support/TestTime.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QThread>

#include <fcntl.h>

namespace {

constexpr int kSlowClients = 100;
constexpr qint64 kBigFileBytes = 64 << 20; // more than the socket buffers of a hundred readers hold

int ProcessThreads() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("Threads:"))
      return line.mid(8).trimmed().toInt();
  return -1;
}

struct SlowKind {
  const char* name;
  QByteArray opening;   // sent at once
  QByteArray trickle;   // sent every second after it
  bool manyAddresses;
};

class HttpSlowClients : public HttpFixture {
protected:
  // Opens the slow clients, then asks for the index page from another address for a few
  // seconds while they trickle; the slowest of those answers, in ms.
  qint64 SlowestNormalReply(const SlowKind& kind) {
    std::vector<int> slow;
    for (int i = 0; i < kSlowClients; ++i) {
      const QByteArray source =
          kind.manyAddresses ? "127.0.8." + QByteArray::number(i + 1) : QByteArray("127.0.0.1");
      const int fd = OpenAndSend(port, kind.opening, "127.0.0.1", source.constData());
      if (fd >= 0)
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
      slow.push_back(fd);
    }
    qint64 slowest = 0;
    QElapsedTimer phase;
    phase.start();
    QElapsedTimer sinceTrickle;
    sinceTrickle.start();
    while (phase.elapsed() < 4000) {
      if (sinceTrickle.elapsed() >= 1000 && !kind.trickle.isEmpty()) {
        for (const int fd : slow)
          if (fd >= 0)
            (void)::send(fd, kind.trickle.constData(), size_t(kind.trickle.size()),
                         MSG_NOSIGNAL | MSG_DONTWAIT);
        sinceTrickle.restart();
      }
      QElapsedTimer timer;
      timer.start();
      const QByteArray reply =
          RawExchange(port, "GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n", "127.0.0.1",
                      "127.0.9.1");
      slowest = std::max(slowest, timer.elapsed());
      EXPECT_TRUE(reply.startsWith("HTTP/1.1 200 ") && reply.endsWith(kIndexPage))
          << kind.name << ": " << reply.left(200).toStdString();
      threads = std::max(threads, ProcessThreads());
    }
    for (const int fd : slow)
      if (fd >= 0)
        ::close(fd);
    return slowest;
  }
  int threads = 0;
};

TEST_F(HttpSlowClients, AHundredSlowClientsStallNobodyElse) {
  {
    QFile big(home.path("www/big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(kBigFileBytes));
  }
  ASSERT_TRUE(Start());
  const int before = ProcessThreads();
  const SlowKind kinds[] = {
      {"slow heads", "GET /index.html HTTP/1.1\r\n", "X-Slow: 1\r\n", true},
      {"slow heads from one address", "GET /index.html HTTP/1.1\r\n", "X-Slow: 1\r\n", false},
      {"slow bodies", "GET /index.html HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000\r\n\r\n",
       "x", true},
      {"slow bodies to the handler",
       "GET /vb.htm?getweblanguage HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000\r\n\r\n", "x",
       false},
      {"clients that stop reading", "GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n", {}, true},
  };
  for (const SlowKind& kind : kinds)
    EXPECT_LT(SlowestNormalReply(kind), Scaled(1000)) << kind.name;
  EXPECT_LT(threads, before + 2 * kSlowClients) << "threads stay bounded";
}

// Heads that trickle a line every 200 ms keep moving, so only their deadline ends them; a head
// whole in time is answered, and so is everyone else meanwhile.
TEST_F(HttpFixture, HeadsTrickledPastTheirDeadlineEnd) {
  constexpr int kHeadSeconds = 2;
  HttpLimits limits;
  limits.headSeconds = kHeadSeconds;
  ASSERT_TRUE(Start(1, limits));
  std::vector<int> trickling;
  for (int i = 0; i < 20; ++i) {
    const QByteArray source = "127.0.66." + QByteArray::number(1 + i);
    trickling.push_back(OpenAndSend(port, "GET /index.html HTTP/1.1\r\n", "127.0.0.1",
                                    source.constData()));
    ASSERT_GE(trickling.back(), 0);
  }
  const int inTime = OpenAndSend(port, "GET /index.html HTTP/1.1\r\n", "127.0.0.1", "127.0.66.99");
  QElapsedTimer clock;
  clock.start();
  const auto ended = [](int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
  };
  qint64 firstEndMs = -1;
  bool whole = false;
  EXPECT_TRUE(WaitUntil(
      [&] {
        int open = 0;
        for (const int fd : trickling)
          if (!ended(fd)) {
            ++open;
            (void)::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL | MSG_DONTWAIT);
          } else if (firstEndMs < 0) {
            firstEndMs = clock.elapsed();
          }
        if (!whole && clock.elapsed() >= 1000)
          whole = ::send(inTime, "\r\n", 2, MSG_NOSIGNAL) == 2;
        else if (!whole)
          (void)::send(inTime, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL | MSG_DONTWAIT);
        QThread::msleep(200);
        return open == 0;
      },
      kWaitMs))
      << "heads still open past their deadline";
  EXPECT_GE(firstEndMs, kHeadSeconds * 1000 - 500) << "none ended long before its deadline";
  EXPECT_TRUE(Get("/index.html").endsWith(kIndexPage));
  EXPECT_TRUE(whole);
  EXPECT_TRUE(ReadToEnd(inTime).endsWith(kIndexPage)) << "a head whole within its deadline";
  for (const int fd : trickling)
    ::close(fd);
}

TEST_F(HttpFixture, ARequestWithABodyIsAnsweredAndClosed) {
  ASSERT_TRUE(Start());
  for (const QByteArray target : {"/index.html", "/vb.htm?getweblanguage"}) {
    const int fd = OpenAndSend(
        port, "GET " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000\r\n\r\n");
    ASSERT_GE(fd, 0);
    QByteArray reply;
    bool closed = false;
    // The client goes on sending its body; the server has closed long before it would end.
    EXPECT_TRUE(WaitUntil(
        [&] {
          (void)::send(fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
          char buffer[4096];
          const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
          if (n > 0)
            reply.append(buffer, n);
          closed = n == 0 || (n < 0 && errno != EAGAIN);
          return closed;
        },
        3000))
        << target.constData();
    ::close(fd);
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200 ")) << reply.left(100).toStdString();
  }
  // A client that sends a small body whole gets the reply as usual.
  EXPECT_EQ(Curl({"-X", "GET", "--data-binary", "abc", Url("/index.html")}), kIndexPage);
  EXPECT_EQ(Curl({"--data-binary", "abc", "-o", "/dev/null", "-w", "%{http_code}",
                  Url("/index.html")}),
            "405");
}

} // namespace
