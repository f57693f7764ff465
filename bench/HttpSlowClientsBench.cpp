// Normal requests to the real HTTP service beside 400 slow clients from 10 addresses; README.md.
#include "TempHomeMain.h"

#include "servers/HttpService.h"
#include "servers/VtduMgr.h"
#include "support/RawHttp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kAddresses = 10;
constexpr int kClientsPerAddress = 40;
constexpr int kRequests = 50;
constexpr char kIndex[] = "<html><body>index</body></html>\n";

// The times of the normal requests from an address of their own, in ms, sorted; answered counts
// the whole replies.
std::vector<double> NormalReplies(int port, int* answered) {
  std::vector<double> times;
  for (int i = 0; i < kRequests; ++i) {
    QElapsedTimer timer;
    timer.start();
    const QByteArray reply =
        RawExchange(port, "GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n", "127.0.0.1", "127.0.9.1");
    times.push_back(double(timer.nsecsElapsed()) / 1e6);
    *answered += reply.startsWith("HTTP/1.1 200 ") && reply.endsWith(kIndex);
  }
  std::sort(times.begin(), times.end());
  return times;
}

// Arg 0: clients that send their head slowly; 1: clients that never read a big reply.
void BM_NormalRepliesBesideSlowClients(benchmark::State& state) {
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  const QString program = Folders::ProgramDir();
  const QString www = program + "www/";
  QDir().mkpath(www);
  QFile index(www + "index.html");
  index.open(QIODevice::WriteOnly);
  index.write(kIndex);
  index.close();
  QFile big(www + "big.bin");
  big.open(QIODevice::WriteOnly);
  big.resize(qint64(1) << 30); // sparse
  big.close();
  VtduMgr registry;
  HttpService service(HttpRequestHandler::Options{program + "SoftData.ini", "k", 1, &registry});
  if (!service.Start({1, "127.0.0.1", 0, www}, program)) {
    state.SkipWithError("the service did not start");
    return;
  }
  const QByteArray opening = state.range(0) == 0
                                 ? QByteArray("GET /index.html HTTP/1.1\r\nX-Slow: 1\r\n")
                                 : QByteArray("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n");
  int answeredAlone = 0;
  int answeredBeside = 0;
  std::vector<double> alone;
  std::vector<double> beside;
  for (auto _ : state) {
    alone = NormalReplies(service.Port(), &answeredAlone);
    std::vector<int> slow;
    for (int a = 0; a < kAddresses; ++a) {
      const QByteArray source = "127.0.7." + QByteArray::number(a + 1);
      for (int i = 0; i < kClientsPerAddress; ++i)
        slow.push_back(OpenAndSend(service.Port(), opening, "127.0.0.1", source.constData()));
    }
    beside = NormalReplies(service.Port(), &answeredBeside);
    for (const int fd : slow)
      if (fd >= 0)
        ::close(fd);
  }
  state.counters["alone_median_ms"] = alone[alone.size() / 2];
  state.counters["alone_max_ms"] = alone.back();
  state.counters["beside_median_ms"] = beside[beside.size() / 2];
  state.counters["beside_max_ms"] = beside.back();
  state.counters["max_ratio"] = beside.back() / std::max(alone.back(), 0.001);
  state.counters["unanswered"] = 2 * kRequests - answeredAlone - answeredBeside;
}
BENCHMARK(BM_NormalRepliesBesideSlowClients)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunBenchmarksInTempHome(argc, argv); }
