// Normal requests to the real HTTP service beside 10,000 idle or slow connections from 1,000
// addresses, a quarter of them in one run slow readers of the device list; README.md. The slow
// clients live in a child process of their own (this program run with --hold-clients), so that
// neither process needs descriptors for both ends. Each needs a descriptor a connection: a hard
// limit of 10,512 at least (`ulimit -Hn`), 1,512 for a short run (VZ_BENCH_SHORT=1).
#include "TempHomeMain.h"

#include "foundation/DbHelpers.h"
#include "servers/HttpService.h"
#include "servers/VtduMgr.h"
#include "shell/LocalDatabase.h"
#include "support/RawHttp.h"
#include "users/PasswordHash.h"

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
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kPerAddress = 10; // the service's limit an address: all of them are let in
constexpr int kRequests = 50;
constexpr int kIdleSeconds = 120; // beyond the run, so that idle clients stay while it measures
constexpr int kDevices = 100;     // of four channels each: a list of some 45 KB
constexpr char kDatabaseKey[] = "k";
constexpr char kListRequest[] = "GET /vb.htm?cmd=get&device=all&username=admin HTTP/1.1\r\n"
                                "Host: x\r\nAuthorization: Basic YWRtaW46YmVuY2gtcHc=\r\n\r\n";
constexpr int kListReaders = 3; // the kind of the run with a quarter of device-list readers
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

// What the kinds of client send first: nothing, the start of a head, a whole request for a large
// file that they never read, the device list with an administrator's credentials.
QByteArray Opening(int kind) {
  switch (kind) {
  case 0: return {};
  case 1: return "GET /index.html HTTP/1.1\r\n";
  case 2: return "GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n";
  default: return kListRequest;
  }
}

// In the device-list run the first quarter of the addresses read the list, the others idle.
int KindOf(int runKind, int address) {
  return runKind != kListReaders ? runKind : address < Addresses() / 4 ? kListReaders : 0;
}

int OpenClient(int port, const QByteArray& source, int kind) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  const int on = 1;
  ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
  if (kind >= 2) { // a small window: the reply stops soon and costs little memory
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
// header line every two seconds, device-list readers read 512 bytes of it; "begun" answers "begun
// N" with the readers whose list has begun to arrive; "close" closes them all and answers "closed".
int HoldClients() {
  RaiseDescriptorLimit();
  std::vector<int> clients;
  std::map<int, bool> readers; // whose list has begun to arrive
  int kind = 0;
  char line[256];
  const auto read = [&](int fd, bool& begun) {
    char buffer[512];
    begun = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0 || begun;
  };
  for (;;) {
    pollfd input{0, POLLIN, 0};
    if (::poll(&input, 1, 2000) == 0) {
      for (const int fd : clients)
        if (kind == 1)
          (void)::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL | MSG_DONTWAIT);
      for (auto& [fd, begun] : readers)
        read(fd, begun);
      continue;
    }
    if (!std::fgets(line, sizeof line, stdin))
      break;
    int port = 0;
    if (std::sscanf(line, "open %d %d", &port, &kind) == 2) {
      int opened = 0;
      for (int a = 0; a < Addresses(); ++a)
        for (int i = 0; i < kPerAddress; ++i) {
          const int fd = OpenClient(port, Address(a), KindOf(kind, a));
          opened += fd >= 0;
          if (fd >= 0)
            clients.push_back(fd);
          if (fd >= 0 && KindOf(kind, a) == kListReaders)
            readers[fd] = false;
        }
      std::printf("opened %d\n", opened);
    } else if (std::strncmp(line, "begun", 5) == 0) {
      int begun = 0;
      for (auto& [fd, started] : readers) {
        read(fd, started);
        begun += started;
      }
      std::printf("begun %d\n", begun);
    } else {
      for (const int fd : clients)
        ::close(fd);
      clients.clear();
      readers.clear();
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

// The program's database in the program folder, once: an administrator and kDevices cameras of four
// channels each in one area; false when it cannot be made.
bool PrepareDatabase(const QString& program) {
  static std::shared_ptr<db::Connection> connection;
  if (connection)
    return true;
  LocalDatabaseOptions options;
  options.programDir = program;
  options.scriptPath = QStringLiteral(VZ_RESOURCE_DIR "/SoftData_en.ini");
  options.password = kDatabaseKey;
  options.localAddress = "127.0.0.1";
  connection = OpenLocalDatabase(options).connection;
  if (!connection)
    return false;
  SetAppConnection(connection);
  const QString devices =
      QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<%1) ")
          .arg(kDevices);
  return ExecuteSql("insert into UserList(UserName,UserPsw,UserRight,UserLevel) values(?,?,?,1)",
                    {"admin", HashPassword("bench-pw"), 0x7FFF}) &&
         ExecuteSql("insert into AreaMng(AreaName,ParentAreaID) values('Hall',0)") &&
         ExecuteSql(devices + "insert into DevMng(AreaID,ServerName,DevIP,nType,LoginName,"
                              "LoginPsw) select 1, 'Camera '||i, '127.0.1.1', 64, 'cam', 'pw' "
                              "from n") &&
         ExecuteSql("with recursive c(k) as (select 1 union all select k+1 from c where k<4) "
                    "insert into ChannelMng(DevID,ChNo,ChName,StreamType) select DevID, k, "
                    "'Channel '||k, 1 from DevMng, c");
}

// Arg 0: idle clients; 1: clients that send their head slowly; 2: clients that never read; 3: idle
// clients, a quarter of them reading the device list slowly instead.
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
  if (!PrepareDatabase(program)) {
    failed = true;
    state.SkipWithError("the database could not be made");
    return;
  }
  VtduMgr registry;
  HttpLimits limits;
  limits.idleSeconds = kIdleSeconds;
  limits.headSeconds = kIdleSeconds;
  HttpService service(
      HttpRequestHandler::Options{program + "SoftData.ini", kDatabaseKey, 1, &registry}, limits);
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
  // Device-list readers are answered and may be through; the rest are held.
  const int readers = kind == kListReaders ? Addresses() / 4 * kPerAddress : 0;
  int answeredAlone = 0;
  int answeredBeside = 0;
  int opened = 0;
  int held = 0;
  int listsBegun = 0;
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
    // Every reader's list has begun to arrive, or no more begin for 10 s.
    for (int last = -1, still = 0; listsBegun < readers && still < 5;) {
      QThread::msleep(2000);
      const QByteArray begun = Ask(child, "begun");
      listsBegun = begun.startsWith("begun ") ? begun.mid(6).toInt() : 0;
      still = listsBegun == last ? still + 1 : 0;
      last = listsBegun;
    }
    Ask(child, "close");
    Within(60000, [&] { return service.Connections() == 0; });
    QThread::msleep(3000); // the service gives its memory back once it has been idle a while
    descriptorsAfter = OpenDescriptors();
    residentAfter = ResidentMb();
  }
  child.closeWriteChannel();
  child.waitForFinished(10000);
  const int unanswered = 2 * kRequests - answeredAlone - answeredBeside;
  std::printf("%s: asked %d connections from %d addresses (%d of them reading the device list, "
              "%d begun), opened %d, held by the service %d; the slowest of %d normal requests "
              "beside them took %.1f ms; descriptors %d -> %d, resident memory %.1f -> %.1f MB\n",
              kind == 0   ? "idle"
              : kind == 1 ? "slow heads"
              : kind == 2 ? "never reading"
                          : "device-list readers",
              asked, Addresses(), readers, listsBegun, opened, held, kRequests, beside.back(),
              descriptorsBefore, descriptorsAfter, residentBefore, residentAfter);
  const bool fellShort =
      opened * 10 < asked * 9 || held * 10 < (asked - readers) * 9 || listsBegun * 10 < readers * 9;
  // The handlers keep their database connections (a file, its log and its index each) for the
  // next requests.
  const int kept = readers > 0 ? 3 * kHttpHandlerThreads : 0;
  if (fellShort || unanswered > 0 || descriptorsAfter > descriptorsBefore + kept) {
    failed = true;
    state.SkipWithError(fellShort        ? "the load delivered fell short of the load asked"
                        : unanswered > 0 ? "normal requests went unanswered"
                                         : "descriptors stayed open");
    return;
  }
  state.counters["asked"] = asked;
  state.counters["opened"] = opened;
  state.counters["held"] = held;
  if (readers > 0)
    state.counters["lists_begun"] = listsBegun;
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
    ->Arg(kListReaders)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--hold-clients")
    return HoldClients();
  RunBenchmarksInTempHome(argc, argv);
  return failed ? 1 : 0;
}
