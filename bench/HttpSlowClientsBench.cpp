// Normal requests to the real HTTP service beside 10,000 idle or slow connections from 1,000
// addresses; README.md. The slow clients live in a child process of their own (this program run
// with --hold-clients), so that neither process needs descriptors for both ends. Each needs a
// descriptor a connection: a hard limit of 10,512 at least (`ulimit -Hn`), 1,512 for a short run
// (VZ_BENCH_SHORT=1).
#include "TempHomeMain.h"

#include "servers/HttpService.h"
#include "servers/VtduMgr.h"
#include "support/RawHttp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kPerAddress = 10; // the service's limit an address: all of them are let in
constexpr int kRequests = 50;
constexpr int kIdleSeconds = 120; // beyond the run, so that idle clients stay while it measures
constexpr int kSpareDescriptors = 512;
constexpr char kIndex[] = "<html><body>index</body></html>\n";

bool failed = false;

// 1,000 addresses (100 for a short run) over four loopback ranges.
int Addresses() { return qEnvironmentVariableIntValue("VZ_BENCH_SHORT") > 0 ? 100 : 1000; }

QByteArray Address(int i) {
  return "127." + QByteArray::number(20 + i % 4) + ".0." + QByteArray::number(1 + i / 4);
}

// Raises the soft descriptor limit to the hard one; the soft limit then.
rlim_t RaiseDescriptorLimit() {
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  ::getrlimit(RLIMIT_NOFILE, &files);
  return files.rlim_cur;
}

// What the three kinds of client send first: nothing, the start of a head, a whole request for a
// large file that they never read.
QByteArray Opening(int kind) {
  switch (kind) {
  case 0: return {};
  case 1: return "GET /index.html HTTP/1.1\r\n";
  default: return "GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n";
  }
}

int OpenClient(int port, const QByteArray& source, int kind) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  const int on = 1;
  ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
  if (kind == 2) { // a small window: the reply stops soon and costs little memory
    const int buffer = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  }
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, source.constData(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(quint16(port));
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  const QByteArray opening = Opening(kind);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
      (!opening.isEmpty() &&
       ::send(fd, opening.constData(), size_t(opening.size()), MSG_NOSIGNAL) != opening.size())) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The child: "open PORT KIND" opens the clients and answers "opened N"; slow heads then send a
// header line every two seconds; "close" closes them all and answers "closed".
int HoldClients() {
  RaiseDescriptorLimit();
  std::vector<int> clients;
  int kind = 0;
  char line[256];
  for (;;) {
    pollfd input{0, POLLIN, 0};
    if (::poll(&input, 1, 2000) == 0) {
      for (const int fd : clients)
        if (kind == 1)
          (void)::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL | MSG_DONTWAIT);
      continue;
    }
    if (!std::fgets(line, sizeof line, stdin))
      break;
    int port = 0;
    if (std::sscanf(line, "open %d %d", &port, &kind) == 2) {
      int opened = 0;
      for (int a = 0; a < Addresses(); ++a)
        for (int i = 0; i < kPerAddress; ++i) {
          const int fd = OpenClient(port, Address(a), kind);
          opened += fd >= 0;
          if (fd >= 0)
            clients.push_back(fd);
        }
      std::printf("opened %d\n", opened);
    } else {
      for (const int fd : clients)
        ::close(fd);
      clients.clear();
      std::printf("closed\n");
    }
    std::fflush(stdout);
  }
  return 0;
}

int OpenDescriptors() { return int(QDir("/proc/self/fd").entryList(QDir::Files).size()); }

double ResidentMb() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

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

QByteArray Ask(QProcess& child, const QByteArray& command) {
  child.write(command + '\n');
  child.waitForBytesWritten(5000);
  QElapsedTimer timer;
  timer.start();
  while (!child.canReadLine() && timer.elapsed() < 300000)
    child.waitForReadyRead(1000);
  return child.readLine().trimmed();
}

template <class Pred> bool Within(int ms, Pred pred) {
  QElapsedTimer timer;
  timer.start();
  while (!pred()) {
    if (timer.elapsed() > ms)
      return false;
    QThread::msleep(20);
  }
  return true;
}

// Arg 0: idle clients; 1: clients that send their head slowly; 2: clients that never read.
void BM_NormalRepliesBesideSlowClients(benchmark::State& state) {
  const int kind = int(state.range(0));
  const int asked = Addresses() * kPerAddress;
  const rlim_t limit = RaiseDescriptorLimit();
  const int needed = asked + kSpareDescriptors;
  if (limit < rlim_t(needed)) {
    std::printf("the descriptor limit %llu is below the %d this run needs (prlimit --nofile)\n",
                static_cast<unsigned long long>(limit), needed);
    failed = true;
    state.SkipWithError("too few descriptors");
    return;
  }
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
  HttpLimits limits;
  limits.idleSeconds = kIdleSeconds;
  HttpService service(HttpRequestHandler::Options{program + "SoftData.ini", "k", 1, &registry},
                      limits);
  if (!service.Start({1, "127.0.0.1", 0, www}, program)) {
    failed = true;
    state.SkipWithError("the service did not start");
    return;
  }
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(), {"--hold-clients"});
  if (!child.waitForStarted()) {
    failed = true;
    state.SkipWithError("the client process did not start");
    return;
  }
  const int port = service.Port();
  int answeredAlone = 0;
  int answeredBeside = 0;
  int opened = 0;
  int held = 0;
  int descriptorsBefore = 0;
  int descriptorsAfter = 0;
  double residentBefore = 0;
  double residentAfter = 0;
  std::vector<double> alone;
  std::vector<double> beside;
  for (auto _ : state) {
    alone = NormalReplies(port, &answeredAlone);
    malloc_trim(0);
    descriptorsBefore = OpenDescriptors();
    residentBefore = ResidentMb();
    const QByteArray answer =
        Ask(child, "open " + QByteArray::number(port) + ' ' + QByteArray::number(kind));
    opened = answer.startsWith("opened ") ? answer.mid(7).toInt() : 0;
    // The service has taken every connection the client opened, or has taken no more for 2 s.
    int seen = -1;
    Within(60000, [&] {
      const int now = service.Connections();
      const bool settled = now >= opened || now == seen;
      seen = now;
      QThread::msleep(2000);
      return settled;
    });
    beside = NormalReplies(port, &answeredBeside);
    held = service.Connections(); // while they were measured
    Ask(child, "close");
    Within(60000, [&] { return service.Connections() == 0; });
    malloc_trim(0);
    descriptorsAfter = OpenDescriptors();
    residentAfter = ResidentMb();
  }
  child.closeWriteChannel();
  child.waitForFinished(10000);
  const int unanswered = 2 * kRequests - answeredAlone - answeredBeside;
  std::printf("%s: asked %d connections from %d addresses, opened %d, held by the service %d; "
              "the slowest of %d normal requests beside them took %.1f ms; descriptors %d -> %d, "
              "resident memory %.1f -> %.1f MB\n",
              kind == 0   ? "idle"
              : kind == 1 ? "slow heads"
                          : "never reading",
              asked, Addresses(), opened, held, kRequests, beside.back(), descriptorsBefore,
              descriptorsAfter, residentBefore, residentAfter);
  const bool fellShort = opened * 10 < asked * 9 || held * 10 < asked * 9;
  if (fellShort || unanswered > 0 || descriptorsAfter > descriptorsBefore) {
    failed = true;
    state.SkipWithError(fellShort        ? "the load delivered fell short of the load asked"
                        : unanswered > 0 ? "normal requests went unanswered"
                                         : "descriptors stayed open");
    return;
  }
  state.counters["asked"] = asked;
  state.counters["opened"] = opened;
  state.counters["held"] = held;
  state.counters["alone_max_ms"] = alone.back();
  state.counters["beside_median_ms"] = beside[beside.size() / 2];
  state.counters["beside_max_ms"] = beside.back();
  state.counters["unanswered"] = unanswered;
  state.counters["descriptors_left"] = descriptorsAfter - descriptorsBefore;
  state.counters["memory_left_mb"] = residentAfter - residentBefore;
}
BENCHMARK(BM_NormalRepliesBesideSlowClients)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--hold-clients")
    return HoldClients();
  RunBenchmarksInTempHome(argc, argv);
  return failed ? 1 : 0;
}
