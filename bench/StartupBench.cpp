// Start-up of the program to its main window, with no device and with a thousand devices of four
// channels, unreachable or online (in the devsim program). See README.md for what it reports.
//
// Each start runs in a process of its own (this program, with --child), so that every start is
// a first one and the threads and memory counted are the start's alone.
#include "ProgramBench.h"

#include "foundation/DbHelpers.h"
#include "liveview/VideoMngDlg.h"
#include "liveview/VideoPViewDlg.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "shell/QelDvrClientApp.h"
#include "support/WaitUntil.h"

#include "device/DeviceCache.h"
#include "device/DeviceTypes.h"
#include "device/ObjectRegistry.h"
#include "platform/DbConnection.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr int kChannels = 4;
// One login period: every unreachable device tries once (a second in a short run).
int IdleMs() { return ShortRun() ? 1000 : 10000; }
// A short run starts with a tenth of the devices.
int Devices(benchmark::State& state) { return int(state.range(0)) / (ShortRun() ? 10 : 1); }
constexpr int kOnlineWaitMs = 120000;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A field of /proc/self/status, in its own unit (kB for memory).
double Status(const char* key) {
  QFile file(QStringLiteral("/proc/self/status"));
  if (!file.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray& line : file.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(qsizetype(qstrlen(key))).simplified().split(' ').value(0).toDouble();
  return 0;
}

// The event loop until pred holds, looked at five times a second (a look walks the cache).
bool IdleUntil(const std::function<bool()>& pred, int timeoutMs) {
  return WaitFor(pred, timeoutMs, 200);
}

QString Address(int device) {
  return QStringLiteral("127.0.%1.%2").arg(2 + device / 250).arg(1 + device % 250);
}

// The devsim program with the devices, each on an address of its own.
class Simulator {
public:
  bool Start(int devices) {
    QStringList args{"--control-port", "0", "--search-port", "-1"};
    for (int i = 0; i < devices; ++i)
      args << "--device"
           << QStringLiteral("type=64,address=%1,dataPort=0,httpPort=-1,channels=%2,audio=false")
                  .arg(Address(i))
                  .arg(kChannels);
    process_.setProgram(QStringLiteral(VZ_DEVSIM_PROGRAM));
    process_.setArguments(args);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    BindChild(process_);
    process_.start();
    if (!process_.waitForStarted(5000) || !process_.waitForReadyRead(60000))
      return false;
    const QString banner = QString::fromUtf8(process_.readLine());
    const qsizetype at = banner.indexOf(QLatin1String("control port "));
    control_ = at < 0 ? 0 : banner.mid(at + 13).section(QLatin1Char(','), 0, 0).toUShort();
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), control_);
    if (!socket.waitForConnected(3000))
      return false;
    socket.write("list\n");
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(10000))
      answer += socket.readAll();
    for (const QString& row :
         QString::fromUtf8(answer).trimmed().mid(3).split(QStringLiteral("; ")))
      ports_ << row.section(QLatin1Char(' '), 3, 3).section(QLatin1Char(':'), 1, 1);
    return ports_.size() == devices;
  }
  ~Simulator() {
    process_.kill();
    process_.waitForFinished(5000);
  }
  QStringList Ports() const { return ports_; }

private:
  QProcess process_;
  std::uint16_t control_ = 0;
  QStringList ports_;
};

// A program folder whose database holds the devices (ports empty: nothing listens, port 8200).
bool Prepare(int devices, const QStringList& ports) {
  BenchApp app;
  if (!app.InitInstance())
    return false;
  const int area = ExecuteInsert("insert into AreaMng(AreaName,ParentAreaID) values(?,?)",
                                 {QStringLiteral("Bench"), 0});
  db::Transaction transaction(*AppConnection());
  for (int d = 0; d < devices; ++d) {
    const int dev = ExecuteInsert(
        "insert into DevMng(AreaID,ServerName,DevIP,DevPort,nType,ChannelNum,LoginName,LoginPsw) "
        "values(?,?,?,?,?,?,?,?)",
        {area, QStringLiteral("Cam %1").arg(d + 1), Address(d),
         ports.isEmpty() ? QStringLiteral("8200") : ports[d], DEVTYPE_VORN, kChannels,
         QStringLiteral("qorte"), QStringLiteral("qorte")});
    for (int ch = 1; ch <= kChannels; ++ch)
      ExecuteInsert("insert into ChannelMng(DevID,ChNo,ChName,StreamType) values(?,?,?,?)",
                    {dev, ch, QStringLiteral("View %1").arg(ch), 0});
  }
  transaction.Commit();
  ExecuteSql("insert into UserList(UserName,UserPsw,UserRight,RememberPwd,DefaultUser,UserLevel) "
             "values('admin','x','32767','0','1','1')");
  app.ExitInstance();
  return true;
}

// Channels whose live stream is open at the end: what the grid shows, nothing left behind.
int OpenStreams() {
  TDeviceCache::DeviceList devices;
  if (TDeviceCache* cache = GetDeviceCache())
    cache->RQueryDevice("Cam ", devices);
  int count = 0;
  for (CDeviceBase* object : devices)
    if (auto* device = dynamic_cast<CIDevice*>(object))
      for (long channel = 1; channel <= kChannels; ++channel)
        count += device->GetConnectState(channel) == CONNECT_OK ? 1 : 0;
  return count;
}

// Channels the grid's windows play: what the open streams come down to once the stops that the
// start-up asked for have been carried out.
int ShownStreams() {
  int count = 0;
  for (int i = 0; CVideoPViewDlg* window = GetPreviewWnd(i); ++i)
    count += window->IsPlaying() ? 1 : 0;
  return count;
}

// One start in this process, of a prepared folder; prints "key=value" lines for the parent.
int Start(int devices, bool online, const QElapsedTimer& sinceMain) {
  const int baseThreads = int(Status("Threads:"));
  QElapsedTimer start;
  start.start();
  BenchApp app;
  if (!app.InitInstance())
    return 1;
  const double initMs = double(start.nsecsElapsed()) / 1e6;
  WaitUntil([&] { return app.m_pMainWnd && app.m_pMainWnd->isVisible(); }, 10000);
  QCoreApplication::processEvents();
  const double shownMs = double(start.nsecsElapsed()) / 1e6;
  const double processMs = double(sinceMain.nsecsElapsed()) / 1e6;
  double allInMs = 0;
  if (online && IdleUntil([&] { return LoggedIn() == devices; }, kOnlineWaitMs))
    allInMs = double(start.nsecsElapsed()) / 1e6;

  const double cpuBefore = CpuSeconds();
  QElapsedTimer idle;
  idle.start();
  RunEventLoop(IdleMs());
  const double idleCpu = (CpuSeconds() - cpuBefore) / (double(idle.nsecsElapsed()) / 1e9);
  // After the idle period: the login threads start beside the main window, not before it.
  const double threads = Status("Threads:") - baseThreads;
  const double rssMb = Status("VmRSS:") / 1024;
  const int openStreams = OpenStreams();
  const int loggedIn = LoggedIn();
  // Each device that logs in opens its first channel in the selected window and closes what the
  // window showed; a close is carried out on the device's login thread after that device's own
  // open, which waits for the device's answer. The streams left open come down to the grid's.
  QElapsedTimer settling;
  settling.start();
  const bool settled = IdleUntil([] { return OpenStreams() <= ShownStreams(); }, kOnlineWaitMs);
  const double settledMs = settled ? double(settling.nsecsElapsed()) / 1e6 : -1;
  const int shownStreams = ShownStreams();

  // The same with no video shown: what the devices themselves cost while nobody watches.
  CloseAllPreviewWnds();
  RunEventLoop(1000); // the stops reach the devices
  const double cpuQuiet = CpuSeconds();
  idle.restart();
  RunEventLoop(IdleMs());
  const double quietCpu = (CpuSeconds() - cpuQuiet) / (double(idle.nsecsElapsed()) / 1e9);

  std::printf("start_ms=%f\nshown_ms=%f\nprocess_ms=%f\nall_logged_in_ms=%f\nlogged_in=%d\n"
              "threads=%f\nrss_mb=%f\nidle_cpu_percent=%f\nopen_streams=%d\n"
              "idle_cpu_no_video_percent=%f\nshown_streams=%d\nstreams_settled_ms=%f\n",
              initMs, shownMs, processMs, allInMs, loggedIn, threads, rssMb, idleCpu * 100,
              openStreams, quietCpu * 100, shownStreams, settledMs);
  std::fflush(stdout);
  std::_Exit(0); // as the program ends: no thread is stopped
}

void BM_Startup(benchmark::State& state) {
  const QString devices = QString::number(Devices(state));
  const QString online = QString::number(state.range(1));
  for (auto _ : state) {
    QTemporaryDir home;
    Simulator sim;
    if (state.range(1) && !sim.Start(Devices(state))) {
      state.SkipWithError("devsim did not start");
      return;
    }
    QFile ports(home.filePath(QStringLiteral("bench-ports.txt")));
    if (!ports.open(QIODevice::WriteOnly) || ports.write(sim.Ports().join('\n').toUtf8()) < 0)
      return state.SkipWithError("no port list");
    ports.close();
    if (!RunChild({QStringLiteral("--prepare"), home.path(), devices, online}, nullptr))
      return state.SkipWithError("the preparation failed");
    // The start-up wizard would hold the start in its dialog.
    if (!RunChild({QStringLiteral("--start"), home.path(), devices, online,
                   QStringLiteral("--no-wizard")},
                  &state))
      return state.SkipWithError("the start failed");
    // The load of an online start: every device logged in.
    if (state.range(1))
      CheckLoad(state, "logins", Devices(state), state.counters["logged_in"]);
  }
}

BENCHMARK(BM_Startup)
    ->ArgNames({"devices", "online"})
    ->Args({0, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  QElapsedTimer sinceMain;
  sinceMain.start();
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  QApplication app(argc, argv);
  if (argc >= 5 && (QByteArray(argv[1]) == "--prepare" || QByteArray(argv[1]) == "--start")) {
    const QString home = QString::fromLocal8Bit(argv[2]);
    const int devices = QByteArray(argv[3]).toInt();
    const bool online = QByteArray(argv[4]).toInt() != 0;
    UseHome(home);
    if (QByteArray(argv[1]) == "--start")
      return Start(devices, online, sinceMain);
    Folders::SeedProgramDir();
    QFile ports(home + QStringLiteral("/bench-ports.txt"));
    ports.open(QIODevice::ReadOnly);
    const QString list = QString::fromUtf8(ports.readAll());
    return Prepare(devices, online ? list.split('\n') : QStringList()) ? 0 : 1;
  }
  return RunBenchmarks(argc, argv);
}
