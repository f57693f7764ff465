// Eight clients send 500 requests each to the real service, mixing the three queries, files of
// the home folder, refused files and bad credentials: every reply is whole and single, and no byte
// from outside the home folder goes out. Bounded by VZ_SOAK_SECONDS (default 60) as well. And a
// download that moves steadily is never cut, however long it takes, also when its client paces it
// and so leaves the socket buffers full for long stretches.
#include "HttpFixture.h"

#include "support/SoakLength.h"
#include "support/TestTime.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <atomic>
#include <thread>

namespace {

constexpr int kClients = 8;
constexpr int kRequests = 500;

class HttpSoak : public HttpFixture {};

TEST_F(HttpSoak, EightClientsGetWholeSingleRepliesAndNothingFromOutside) {
  ASSERT_TRUE(ExecuteSql("insert into AreaMng(AreaName,ParentAreaID) values('Hall',0)"));
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(ExecuteSql("insert into DevMng(AreaID,ServerName,DevIP,nType) values(1,?,?,64)",
                           {QString("Cam %1").arg(i), QString("127.0.1.%1").arg(i)}));
  ASSERT_TRUE(Start());
  const QByteArray good = BasicHeader("admin", "admin-pw");
  const QByteArray list = Get("/vb.htm?cmd=get&device=all&username=admin", good);
  const QByteArray listBody = list.mid(list.indexOf("\r\n\r\n") + 4);
  ASSERT_EQ(listBody.count("<node"), 21);

  auto request = [](const QByteArray& target, const QByteArray& headers = {}) {
    return "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n";
  };
  struct Kind {
    QByteArray request;
    std::function<bool(const QByteArray&)> ok;
    bool badSource;
  };
  const std::vector<Kind> kinds = {
      {request("/vb.htm?paratest=authority", good),
       [](const QByteArray& r) {
         return r == QByteArray(kNoCacheHeader) + "OK authority=32767\r\n";
       },
       false},
      {request("/vb.htm?cmd=get&device=all&username=admin", good),
       [&](const QByteArray& r) {
         return r.startsWith("HTTP/1.1 200 OK\r\nDate: ") && r.endsWith("\r\n\r\n" + listBody) &&
                r.count("HTTP/1.1") == 1;
       },
       false},
      {request("/vb.htm?getweblanguage"),
       [](const QByteArray& r) {
         return r == QByteArray(kNoCacheHeader) + "OK getweblanguage=9-1\r\n";
       },
       false},
      {request("/index.html"),
       [](const QByteArray& r) {
         return r.startsWith("HTTP/1.1 200 ") && r.endsWith(kIndexPage) && r.count("HTTP/1.1") == 1;
       },
       false},
      {request("/vb.htm?paratest=authority", BasicHeader("admin", "guess")),
       [](const QByteArray& r) { return r == kRefusalHeader; }, true},
      {request("/vb.htm?cmd=get&device=all&username=admin"),
       [](const QByteArray& r) { return r == kRefusalHeader; }, true},
      {request("/../secret.txt"),
       [](const QByteArray& r) { return !r.isEmpty() && !r.contains(kSecretMarker); }, true},
      {request("/SoftData.ini"),
       [](const QByteArray& r) {
         return r.startsWith("HTTP/1.1 404 ") && !r.contains(kSecretMarker);
       },
       true},
  };

  std::atomic<int> sent{0};
  std::atomic<int> failed{0};
  std::atomic<qint64> slowestMs{0};
  QElapsedTimer clock;
  clock.start();
  const qint64 deadline = qint64(SoakSeconds()) * 1000;
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      const QByteArray goodSource = "127.0.0." + QByteArray::number(10 + c);
      const QByteArray badSource = "127.0.0." + QByteArray::number(100 + c);
      for (int i = 0; i < kRequests && clock.elapsed() < deadline; ++i) {
        const Kind& kind = kinds[size_t(i + c) % kinds.size()];
        QElapsedTimer one;
        one.start();
        const QByteArray& source = kind.badSource ? badSource : goodSource;
        const QByteArray reply = RawExchange(port, kind.request, "127.0.0.1", source.constData());
        qint64 took = one.elapsed();
        for (qint64 seen = slowestMs;
             took > seen && !slowestMs.compare_exchange_weak(seen, took);) {
        }
        ++sent;
        if (!kind.ok(reply) && failed++ < 5)
          ADD_FAILURE() << kind.request.toStdString() << " -> " << reply.left(300).toStdString();
      }
    });
  for (std::thread& t : clients)
    t.join();
  const double seconds = double(clock.elapsed()) / 1000.0;
  std::printf("HTTP soak: %d requests from %d clients in %.1f s (%.0f/s), slowest %lld ms, "
              "%d failed\n",
              sent.load(), kClients, seconds, sent / seconds, (long long)slowestMs.load(),
              failed.load());
  EXPECT_EQ(failed, 0);
  EXPECT_GT(sent, kClients * 10) << "the run did some work before its deadline";
}

constexpr qint64 kBigBytes = qint64(300) << 20;

class HttpSlowDownload : public HttpFixture {
protected:
  void SetUp() override {
    HttpFixture::SetUp();
    QFile big(home.path("www/big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(kBigBytes)); // sparse
  }
};

// curl's limiter reads a lot at once and then waits, with the socket buffers full and nothing
// moving for a long while; the download goes on for the whole run (two minutes and more when
// VZ_SOAK_SECONDS asks for it), and is stopped by the test.
TEST_F(HttpSlowDownload, ADownloadThatCurlPacesIsNeverCut) {
  ASSERT_TRUE(Start());
  const QString out = home.path("paced.bin");
  QProcess curl;
  curl.start("curl", {"-s", "--limit-rate", "100K", "-o", out, Url("/big.bin")});
  ASSERT_TRUE(curl.waitForStarted());
  const bool ended = curl.waitForFinished(SoakSeconds() * 1000);
  EXPECT_FALSE(ended) << "curl ended after " << QFileInfo(out).size() << " bytes with exit code "
                      << curl.exitCode();
  curl.kill();
  curl.waitForFinished();
  EXPECT_GT(QFileInfo(out).size(), qint64(SoakSeconds()) * 50 * 1024) << "bytes arrived throughout";
}

// A 300 MB file read at 5 MB/s takes a minute, beyond the idle time-out: it arrives whole.
TEST_F(HttpSlowDownload, ALargeFileReadSlowlyArrivesWhole) {
  constexpr qint64 kBytes = kBigBytes;
  ASSERT_TRUE(Start());
  QProcess curl;
  curl.start("curl", {"-s", "--limit-rate", "5M", "-o", "/dev/null", "-w",
                      "%{http_code} %{size_download}", Url("/big.bin")});
  ASSERT_TRUE(curl.waitForFinished(Scaled(600000)));
  EXPECT_EQ(curl.exitCode(), 0) << "curl's exit code";
  EXPECT_EQ(curl.readAllStandardOutput(), "200 " + QByteArray::number(kBytes));
}

} // namespace
