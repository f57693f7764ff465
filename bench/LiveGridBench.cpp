// Live view of a full grid: 36 channels of simulated devices at 25 frames a second, each shown in
// a window of a 6 x 6 grid, on a machine of two cores. See README.md for what it reports.
//
// The devices run in the devsim program, on CPUs of their own; this process keeps to two CPUs,
// so its CPU time is the client's alone: the sessions, the decoding and the painting.
#include "adapters/AdapterDevice.h"
#include "adapters/VideoSurface.h"
#include "platform/WindowMessages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QPainter>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kGridSide = 6;
constexpr int kChannelsPerDevice = 4;
constexpr UINT kProbeMessage = 0x7001;
constexpr int kProbeEveryMs = 20;

void PinTo(int first, int count) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu = first; cpu < first + count; ++cpu)
    CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set); // this thread, and the threads it starts later
}

// The CPUs the client may use: 2, or VZ_BENCH_CPUS.
int ClientCpus() {
  const int cpus = qEnvironmentVariableIntValue("VZ_BENCH_CPUS");
  return cpus > 0 ? cpus : 2;
}

// Threads of this process allowed on more CPUs than the client's (none, when the pinning held).
int UnpinnedThreads(int cpus) {
  int unpinned = 0;
  for (const QString& tid :
       QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(tid.toInt(), sizeof set, &set) == 0 && CPU_COUNT(&set) > cpus)
      ++unpinned;
  }
  return unpinned;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One preview window: paints the newest frame of its surface, scaled to its size.
class Tile : public QWidget {
public:
  explicit Tile(HWND handle) : handle_(handle), surface_(std::make_shared<VideoSurface>()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    surface_->SetUpdateCallback([this] {
      QMetaObject::invokeMethod(
          this, [this] { update(); }, Qt::QueuedConnection);
    });
    VideoSurface::Attach(handle_, surface_);
  }
  ~Tile() override { VideoSurface::Detach(handle_); }

  HWND Handle() const { return handle_; }
  std::uint64_t Presented() const { return surface_->FrameCount(); }
  std::uint64_t Dropped() const { return surface_->DroppedCount(); }
  std::uint64_t Shown() const { return shown_; }
  std::uint64_t PaintNs() const { return paintNs_; }

protected:
  void paintEvent(QPaintEvent*) override {
    QElapsedTimer timer;
    timer.start();
    bool fresh = false;
    const QImage frame = surface_->TakeFrame(&fresh);
    QPainter painter(this);
    if (frame.isNull())
      painter.fillRect(rect(), Qt::black);
    else
      painter.drawImage(rect(), frame);
    if (fresh) {
      ++shown_;
      paintNs_ += std::uint64_t(timer.nsecsElapsed());
    }
  }

private:
  HWND handle_;
  std::shared_ptr<VideoSurface> surface_;
  std::uint64_t shown_ = 0;
  std::uint64_t paintNs_ = 0;
};

// Answers the probe messages of a worker thread and keeps the worst and the spread of delays.
class Probe : public MessageTarget {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override {
    if (message == kProbeMessage) {
      const auto sent = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(wParam));
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent)
              .count();
      delays.push_back(ms);
    }
    return 0;
  }
  std::vector<double> delays; // UI thread only
};

// The devsim program with the grid's devices, on the CPUs the client does not use.
class Simulator {
public:
  bool Start(int devices, int fps, QString* error) {
    QStringList args{"--control-port", "0", "--search-port", "-1"};
    for (int i = 0; i < devices; ++i)
      args << "--device"
           << QStringLiteral("type=64,address=127.0.1.%1,dataPort=0,httpPort=-1,channels=%2,"
                             "sub=352x288@%3,main=704x576@%3,audio=false")
                  .arg(i + 1)
                  .arg(kChannelsPerDevice)
                  .arg(fps);
    process_.setProgram(QStringLiteral(VZ_DEVSIM_PROGRAM));
    process_.setArguments(args);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(5000) || !process_.waitForReadyRead(10000)) {
      *error = QStringLiteral("devsim did not start");
      return false;
    }
    const QString banner = QString::fromUtf8(process_.readLine());
    const qsizetype at = banner.indexOf(QLatin1String("control port "));
    controlPort_ = at < 0 ? 0 : banner.mid(at + 13).section(QLatin1Char(','), 0, 0).toUShort();
    const QString list = Command(QStringLiteral("list"));
    for (const QString& row : list.mid(3).split(QStringLiteral("; "))) {
      const QString endpoint = row.section(QLatin1Char(' '), 3, 3);
      ports_.push_back(endpoint.section(QLatin1Char(':'), 1, 1).toUShort());
    }
    if (int(ports_.size()) != devices) {
      *error = QStringLiteral("devsim answered: ") + list;
      return false;
    }
    return true;
  }

  ~Simulator() {
    Command(QStringLiteral("shutdown"));
    process_.waitForFinished(5000);
  }

  QString Command(const QString& line) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), controlPort_);
    if (!socket.waitForConnected(3000))
      return {};
    socket.write(line.toUtf8() + '\n');
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(3000))
      answer += socket.readAll();
    return QString::fromUtf8(answer).trimmed();
  }

  // A number of the "stats" answer of a device.
  std::uint64_t Stat(int device, const QString& key) {
    const QString answer = Command(QStringLiteral("stats %1").arg(device));
    const qsizetype at = answer.indexOf(QLatin1Char(' ') + key + QLatin1Char('='));
    return at < 0 ? 0
                  : answer.mid(at + key.size() + 2).section(QLatin1Char(' '), 0, 0).toULongLong();
  }

  std::uint16_t Port(int device) const { return ports_[size_t(device)]; }

private:
  QProcess process_;
  std::uint16_t controlPort_ = 0;
  std::vector<std::uint16_t> ports_;
};

void RunEventLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void BM_LiveGrid(benchmark::State& state) {
  const int channels = int(state.range(0));
  const int fps = int(state.range(1));
  const bool mainStream = state.range(2) != 0; // 704x576 instead of 352x288
  const int seconds = qEnvironmentVariableIntValue("VZ_BENCH_SECONDS") > 0
                          ? qEnvironmentVariableIntValue("VZ_BENCH_SECONDS")
                          : 20;
  const int devices = (channels + kChannelsPerDevice - 1) / kChannelsPerDevice;
  const int cpus = int(std::thread::hardware_concurrency());
  const int clientCpus = std::min(ClientCpus(), cpus - 1);

  for (auto _ : state) {
    PinTo(clientCpus, cpus - clientCpus);
    Simulator sim;
    QString error;
    if (!sim.Start(devices, fps, &error)) {
      state.SkipWithError(error.toStdString().c_str());
      return;
    }
    PinTo(0, clientCpus);

    QWidget grid;
    grid.resize(1920, 1080);
    auto* layout = new QGridLayout(&grid);
    layout->setSpacing(1);
    layout->setContentsMargins(0, 0, 0, 0);
    std::vector<Tile*> tiles;
    for (int i = 0; i < channels; ++i) {
      tiles.push_back(new Tile(HWND(std::uintptr_t(0x100000 + i))));
      layout->addWidget(tiles.back(), i / kGridSide, i % kGridSide);
    }
    grid.show();

    DevsimDevice::SetOpenHandoffMs(0); // no login threads here: the open runs in place
    std::vector<std::unique_ptr<CIDevice>> objects;
    for (int d = 0; d < devices; ++d) {
      _tagDEV_DATA data;
      data.DevType = DEVTYPE_VORN;
      data.HostName = QStringLiteral("127.0.1.%1").arg(d + 1);
      data.RTSPPort = sim.Port(d);
      data.UserName = QStringLiteral("qorte");
      data.Password = QStringLiteral("qorte");
      objects.emplace_back(CreateAdapterDevice(DEVTYPE_VORN, &data));
      objects.back()->SetPlayStreamMode(mainStream ? STREAM_MAIN : STREAM_SUB);
      if (!objects.back()->Login(1)) {
        state.SkipWithError("login failed");
        return;
      }
    }

    const double cpuBefore = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < channels; ++i)
      objects[size_t(i / kChannelsPerDevice)]->StartLiveView(tiles[size_t(i)]->Handle(),
                                                             i % kChannelsPerDevice + 1);
    // The UI thread's answer time while the streams run (the opens above block it briefly).
    Probe probe;
    std::atomic<bool> probing{true};
    std::thread poster([&] {
      while (probing) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        PostMessage(probe.GetSafeHwnd(), kProbeMessage,
                    WPARAM(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::this_thread::sleep_for(std::chrono::milliseconds(kProbeEveryMs));
      }
    });

    RunEventLoop(seconds * 1000);
    const double streaming = double(wall.elapsed()) / 1000.0;
    // The devices stop sending; what is on its way is shown before the count.
    for (int d = 0; d < devices; ++d)
      sim.Command(QStringLiteral("pause %1").arg(d));
    RunEventLoop(1000);
    const double elapsed = double(wall.elapsed()) / 1000.0;
    const double cpu = CpuSeconds() - cpuBefore;
    const int unpinned = UnpinnedThreads(clientCpus);
    probing = false;
    poster.join();

    std::uint64_t sent = 0, deviceDropped = 0, received = 0, sessionDropped = 0, decoded = 0,
                  decodeNs = 0, presented = 0, surfaceDropped = 0, shown = 0, paintNs = 0;
    for (int d = 0; d < devices; ++d) {
      sent += sim.Stat(d, QStringLiteral("frames"));
      deviceDropped += sim.Stat(d, QStringLiteral("dropped"));
      const DevsimDevice::VideoStats v = AdapterEngine(objects[size_t(d)].get())->GetVideoStats();
      received += v.received;
      sessionDropped += v.dropped;
      decoded += v.decoded;
      decodeNs += v.decodeNs;
    }
    for (const Tile* tile : tiles) {
      presented += tile->Presented();
      surfaceDropped += tile->Dropped();
      shown += tile->Shown();
      paintNs += tile->PaintNs();
    }
    std::vector<double> delays = probe.delays;
    std::sort(delays.begin(), delays.end());
    const double worst = delays.empty() ? 0 : delays.back();
    const double p99 = delays.empty() ? 0 : delays[size_t(double(delays.size() - 1) * 0.99)];

    for (int d = 0; d < devices; ++d)
      sim.Command(QStringLiteral("restore %1").arg(d));
    for (auto& object : objects)
      object->DisConnectLiveView();
    objects.clear();

    state.counters["sent"] = double(sent);
    state.counters["device_dropped"] = double(deviceDropped);
    state.counters["received"] = double(received);
    state.counters["session_dropped"] = double(sessionDropped);
    state.counters["presented"] = double(presented);
    state.counters["surface_dropped"] = double(surfaceDropped);
    state.counters["shown"] = double(shown);
    state.counters["lost"] = double(sent) - double(shown);
    state.counters["sent_fps"] = double(sent) / streaming;
    state.counters["decode_us"] = decoded ? double(decodeNs) / double(decoded) / 1000 : 0;
    state.counters["paint_us"] = shown ? double(paintNs) / double(shown) / 1000 : 0;
    state.counters["cpu_ms_per_stream_s"] = cpu * 1000 / channels / elapsed;
    state.counters["cpu_cores"] = cpu / elapsed;
    state.counters["ui_delay_p99_ms"] = p99;
    state.counters["ui_delay_max_ms"] = worst;
    state.counters["client_cpus"] = clientCpus;
    state.counters["unpinned_threads"] = unpinned;
  }
}

BENCHMARK(BM_LiveGrid)
    ->ArgNames({"channels", "fps", "main"})
    ->Args({36, 25, 0})
    ->Args({16, 25, 0})
    ->Args({36, 25, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
