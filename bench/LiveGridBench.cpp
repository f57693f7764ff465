// Live view of a full grid, through the program's own video grid: simulated devices stream at 25
// frames a second into the preview windows of a CVideoMngDlg of 36 (or 16) windows, on a machine
// of two cores. See README.md for what it reports.
//
// The devices run in the devsim program, on CPUs of their own; this process keeps to two CPUs,
// so its CPU time is the client's alone: the sessions, the decoding and the painting.
#include "DevsimProgram.h"
#include "ProgramBench.h"
#include "TestPattern.h"

#include "adapters/AdapterDevice.h"
#include "adapters/VideoSurface.h"
#include "device/DeviceCache.h"
#include "device/DeviceTreeMessages.h"
#include "device/HostClassifier.h"
#include "device/LoginThreads.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/tree/QelTree.h"
#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "liveview/VideoMngDlg.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"
#include "shell/LocalDatabase.h"
#include "widgets/SkinLayout.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kChannelsPerDevice = 4;
constexpr int kWaitMs = 30000;

// Threads of this process allowed on CPUs other than the client's (none, when the pinning held).
int UnpinnedThreads(const std::vector<int>& client) {
  const cpu_set_t allowed = CpuSet(client);
  int unpinned = 0;
  for (const QString& tid :
       QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(tid.toInt(), sizeof set, &set) != 0)
      continue;
    cpu_set_t outside;
    CPU_XOR(&outside, &set, &allowed);
    CPU_AND(&outside, &outside, &set);
    if (CPU_COUNT(&outside) > 0)
      ++unpinned;
  }
  return unpinned;
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms)
      return false;
    RunEventLoop(20);
  }
  return true;
}

// Times the paint events of the preview windows' video surfaces, which the grid's windows paint
// with the newest frame scaled into their cell.
class TimedApplication : public QApplication {
public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (event->type() != QEvent::Paint || !surfaces.contains(receiver))
      return QApplication::notify(receiver, event);
    QElapsedTimer timer;
    timer.start();
    const bool done = QApplication::notify(receiver, event);
    paintNs += std::uint64_t(timer.nsecsElapsed());
    ++paints;
    return done;
  }
  QSet<QObject*> surfaces; // UI thread only
  std::uint64_t paintNs = 0;
  std::uint64_t paints = 0;
};

TimedApplication* App() { return static_cast<TimedApplication*>(qApp); }

// The main window's part: a channel's open result reaches the preview window that shows it.
class Frame : public MessageTarget {
public:
  LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override {
    if (message != WM_CHANNEL_OPEN_OK && message != WM_CHANNEL_OPEN_FAILED)
      return 0;
    auto* device = reinterpret_cast<CIDevice*>(lParam);
    for (int i = 0; device && i < int(device->GetChannelCount()); ++i)
      if (CIDevice* channel = device->GetSubChannel(i))
        if (CVideoPViewDlg* window = GetPreviewWnd(channel->GetWndIndex());
            window && window->ShownChannel() == channel)
          window->UpdateConnectState(channel, message == WM_CHANNEL_OPEN_OK ? 1 : 0);
    return 0;
  }
};

// What the program has before its video grid opens anything: a program folder, the encrypted
// database with one row per device and channel, the language tables, the skin, the device cache
// that logs the devices in, and the device tree built from the database.
class Client {
public:
  bool Start(Simulator& sim, int devices, QString* error) {
    Folders::SetProgramDir(home_.path());
    Folders::SetResourceDir(QStringLiteral(VZ_RESOURCE_DIR));
    SettingsStore::setFile(home_.path() + QStringLiteral("/settings.ini"));
    CLanTable::Global().Load(QStringLiteral("LanTable-en.xml"));
    COperationTable::Global().Load(QStringLiteral("OperationTable-en.xml"));
    Skin::SetFolder(QStringLiteral(VZ_SKIN_DIR));
    LocalDatabaseOptions options;
    options.programDir = home_.path();
    options.scriptPath = QStringLiteral(VZ_RESOURCE_DIR "/SoftData_en.ini");
    options.password = QByteArrayLiteral("bench");
    options.localAddress = QStringLiteral("127.0.0.1");
    LocalDatabase db = OpenLocalDatabase(options);
    if (!db.connection) {
      *error = QStringLiteral("no database");
      return false;
    }
    SetAppConnection(db.connection);
    InstallAdapterDevices();
    cache_ = std::make_unique<TDeviceCache>();
    RegisterDeviceCache(cache_.get());
    TTreeContext& context = TreeContext();
    context.UserID = 1;
    context.UserLevel = kUserLevelAdministrator;
    context.UserRights = 0x7FFF;
    context.PreviewMode = kPreviewSingle;
    SetHostServices({[](const QString&) { return false; }, {}, {}});

    const int area = int(ExecuteInsert("insert into AreaMng(AreaName,ParentAreaID) values(?,?)",
                                       {QStringLiteral("Bench"), 0}));
    for (int d = 0; d < devices; ++d) {
      const int dev = int(ExecuteInsert(
          "insert into DevMng(AreaID,ServerName,DevIP,DevPort,nType,ChannelNum,LoginName,"
          "LoginPsw) values(?,?,?,?,?,?,?,?)",
          {area, QStringLiteral("Cam %1").arg(d + 1), QStringLiteral("127.0.1.%1").arg(d + 1),
           sim.Port(d), DEVTYPE_VORN, kChannelsPerDevice, QStringLiteral("qorte"),
           QStringLiteral("qorte")}));
      for (int ch = 1; ch <= kChannelsPerDevice; ++ch)
        ExecuteInsert("insert into ChannelMng(DevID,ChNo,ChName,StreamType) values(?,?,?,?)",
                      {dev, ch, QStringLiteral("View %1").arg(ch), 0});
    }
    cache_->SetAutoLoginPeriods({30, 50, 10});
    tree_ = std::make_unique<TQelTree>();
    tree_->resize(260, 320);
    tree_->CreateTree(252, nullptr, TRUE);
    RegisterQelTree(tree_.get());
    RegisterMainWindow(frame_.GetSafeHwnd());
    for (int d = 0; d < devices; ++d)
      if (!WaitFor([&] { return Device(d) && Device(d)->IsLogined(); }, kWaitMs)) {
        *error = QStringLiteral("device %1 did not log in").arg(d + 1);
        return false;
      }
    return true;
  }

  ~Client() {
    RegisterQelTree(nullptr);
    tree_.reset();
    cache_.reset(); // logs every device out
    SetAppConnection(nullptr);
    RegisterMainWindow(HWND());
    TDeviceCache::SetDeviceMaker(nullptr);
    TDeviceCache::SetDeviceDisconnector(nullptr);
    SetHostServices({});
  }

  CIDevice* Device(int index) {
    TDeviceCache::DeviceList found;
    cache_->RQueryDevice(QStringLiteral("Cam %1").arg(index + 1).toUtf8(), found);
    return found.empty() ? nullptr : dynamic_cast<CIDevice*>(found.front());
  }

private:
  QTemporaryDir home_;
  Frame frame_;
  std::unique_ptr<TDeviceCache> cache_;
  std::unique_ptr<TQelTree> tree_;
};

// The bare decode: frames of the simulator's pattern and encoder, of the stream's size, decoded
// by libjpeg-turbo straight into 32-bit pixels of one buffer, one after another, three times
// over; ns per frame.
double BareDecodeNs(QSize size, bool subStream) {
  constexpr int kFrames = 100;
  constexpr int kRounds = 3;
  std::vector<QByteArray> frames;
  for (int i = 0; i < kFrames; ++i) {
    PatternParams params;
    params.width = size.width();
    params.height = size.height();
    params.device = QStringLiteral("Cam %1").arg(i % 9 + 1);
    params.channel = i % kChannelsPerDevice + 1;
    params.subStream = subStream;
    params.frame = std::uint32_t(i);
    params.time = QStringLiteral("2026-01-01 00:00:%1.000").arg(i % 60, 2, 10, QLatin1Char('0'));
    frames.push_back(EncodeJpeg(RenderPattern(params)));
  }
  tjhandle decoder = tjInitDecompress();
  std::vector<unsigned char> pixels(size_t(size.width()) * size_t(size.height()) * 4);
  const std::int64_t began = ThreadCpuNs();
  int failed = 0;
  for (int round = 0; round < kRounds; ++round)
    for (const QByteArray& jpeg : frames)
      failed += tjDecompress2(decoder, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                              static_cast<unsigned long>(jpeg.size()), pixels.data(), size.width(),
                              size.width() * 4, size.height(), TJPF_BGRX, 0) != 0;
  const double ns = double(ThreadCpuNs() - began) / (kFrames * kRounds);
  benchmark::DoNotOptimize(pixels.data());
  tjDestroy(decoder);
  return failed ? 0 : ns;
}

void BM_LiveGrid(benchmark::State& state) {
  // A short run shows one device's four channels in the grid of the full run's size.
  const int channels = ShortRun() ? kChannelsPerDevice : int(state.range(0));
  const int fps = int(state.range(1));
  const bool mainStream = state.range(2) != 0; // 1280x720 main streams instead of the sub ones
  const QSize main(1280, 720);
  const QSize streamSize = mainStream ? main : QSize(352, 288);
  const int seconds = BenchSetting("VZ_BENCH_SECONDS", 20, 5);
  const int devices = (channels + kChannelsPerDevice - 1) / kChannelsPerDevice;
  const CpuSplit cpus = CpuSplit::Make();
  if (!cpus.problem.isEmpty())
    return state.SkipWithError(qPrintable(cpus.problem));

  for (auto _ : state) {
    Simulator sim;
    QString error;
    if (!sim.Start(devices, fps, main, &error, kChannelsPerDevice, cpus.devices) ||
        !cpus.PinClient(&error)) {
      state.SkipWithError(error.toStdString().c_str());
      return;
    }
    auto client = std::make_unique<Client>();
    if (!client->Start(sim, devices, &error)) {
      state.SkipWithError(error.toStdString().c_str());
      return;
    }

    auto grid = std::make_unique<CVideoMngDlg>(ShortRun() ? int(state.range(0)) : channels);
    grid->OnInitDialog(); // the grid makes its windows here, as the main window has it do
    grid->resize(1920, 1080);
    grid->show();
    RegisterVideoMngDlg(grid.get());
    App()->surfaces.clear();
    for (int i = 0; i < channels; ++i)
      App()->surfaces.insert(grid->PreviewWnd(i)->Surface());

    // The operator opens the devices one after another; each fills the next windows.
    for (int d = 0; d < devices; ++d)
      SendMessage(grid->GetSafeHwnd(), WM_OPEN_DEVICE_VIDEO,
                  reinterpret_cast<WPARAM>(client->Device(d)), kOpenVideoCloseUpToSelected);
    const auto sourceOf = [&](int i) {
      const auto surface = VideoSurface::Find(grid->PreviewWnd(i)->GetSafeHwnd());
      return surface ? surface->LastSourceSize() : QSize();
    };
    const bool playing = WaitFor(
        [&] {
          for (int i = 0; i < channels; ++i)
            if (!grid->PreviewWnd(i)->IsPlaying())
              return false;
          return true;
        },
        kWaitMs);
    if (!playing) {
      state.SkipWithError("not every window plays");
      return;
    }
    if (mainStream) // a window shows the main stream as when it is maximised
      for (int i = 0; i < channels; ++i)
        grid->PreviewWnd(i)->ApplyDisplayStream(1);
    if (!WaitFor(
            [&] {
              for (int i = 0; i < channels; ++i)
                if (sourceOf(i) != streamSize)
                  return false;
              return true;
            },
            kWaitMs)) {
      state.SkipWithError("not every window shows its stream");
      return;
    }

    // Counted from a quiet start: the devices pause, what is on its way is shown, then they send.
    const auto snapshot = [&](std::uint64_t* sent, std::uint64_t* deviceDropped,
                              DevsimDevice::VideoStats* video, std::uint64_t* presented,
                              std::uint64_t* surfaceDropped) {
      *sent = *deviceDropped = *presented = *surfaceDropped = 0;
      *video = {};
      for (int d = 0; d < devices; ++d) {
        *sent += sim.Stat(d, QStringLiteral("frames"));
        *deviceDropped += sim.Stat(d, QStringLiteral("dropped"));
        const DevsimDevice::VideoStats v = AdapterEngine(client->Device(d))->GetVideoStats();
        video->received += v.received;
        video->dropped += v.dropped;
        video->decodeDropped += v.decodeDropped;
        video->decoded += v.decoded;
        video->decodeNs += v.decodeNs;
      }
      for (int i = 0; i < channels; ++i) {
        const auto surface = VideoSurface::Find(grid->PreviewWnd(i)->GetSafeHwnd());
        *presented += surface->FrameCount();
        *surfaceDropped += surface->DroppedCount();
      }
    };
    sim.CommandAll(QStringLiteral("pause"));
    RunEventLoop(1000);
    std::uint64_t sent0, deviceDropped0, presented0, surfaceDropped0;
    DevsimDevice::VideoStats video0;
    snapshot(&sent0, &deviceDropped0, &video0, &presented0, &surfaceDropped0);
    const std::uint64_t paintNs0 = App()->paintNs, paints0 = App()->paints;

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
    const double cpuBefore = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    sim.CommandAll(QStringLiteral("restore"));
    RunEventLoop(seconds * 1000);
    const double streaming = double(wall.elapsed()) / 1000.0;
    sim.CommandAll(QStringLiteral("pause"));
    RunEventLoop(1000);
    const double elapsed = double(wall.elapsed()) / 1000.0;
    const double cpu = CpuSeconds() - cpuBefore;
    probing = false;
    poster.join();
    const int unpinned = UnpinnedThreads(cpus.client);

    std::uint64_t sent, deviceDropped, presented, surfaceDropped;
    DevsimDevice::VideoStats video;
    snapshot(&sent, &deviceDropped, &video, &presented, &surfaceDropped);
    sent -= sent0;
    deviceDropped -= deviceDropped0;
    presented -= presented0;
    surfaceDropped -= surfaceDropped0;
    const std::uint64_t received = video.received - video0.received;
    const std::uint64_t sessionDropped = video.dropped - video0.dropped;
    const std::uint64_t decodeDropped = video.decodeDropped - video0.decodeDropped;
    const std::uint64_t decoded = video.decoded - video0.decoded;
    const std::uint64_t decodeNs = video.decodeNs - video0.decodeNs;
    const std::uint64_t paintNs = App()->paintNs - paintNs0;
    const std::uint64_t paints = App()->paints - paints0;
    // Every window was idle at both counts: a frame presented and not dropped was painted.
    const std::uint64_t shown = presented - surfaceDropped;

    std::vector<double> delays = probe.delays;
    std::sort(delays.begin(), delays.end());
    const double worst = delays.empty() ? 0 : delays.back();
    const double p99 = delays.empty() ? 0 : delays[size_t(double(delays.size() - 1) * 0.99)];

    // The yardstick, in the same run on the same CPUs: the bare decode of such frames.
    const double bareNs = BareDecodeNs(streamSize, !mainStream);
    const double costNs = shown ? cpu * 1e9 / double(shown) : 0;

    if (const QString grab = qEnvironmentVariable("VZ_BENCH_GRAB"); !grab.isEmpty())
      grid->grab().save(grab.arg(channels));
    sim.CommandAll(QStringLiteral("restore"));
    App()->surfaces.clear();
    grid.reset(); // its windows close their channels
    client.reset();

    // The load: every channel's frames for the time the devices streamed.
    CheckLoad(state, "frames", double(channels) * fps * streaming, double(sent));
    state.counters["sent"] = double(sent);
    state.counters["device_dropped"] = double(deviceDropped);
    state.counters["received"] = double(received);
    state.counters["session_dropped"] = double(sessionDropped);
    state.counters["decode_dropped"] = double(decodeDropped);
    state.counters["presented"] = double(presented);
    state.counters["surface_dropped"] = double(surfaceDropped);
    state.counters["shown"] = double(shown);
    state.counters["lost"] = double(sent) - double(shown);
    state.counters["sent_fps"] = double(sent) / streaming;
    state.counters["decode_us"] = decoded ? double(decodeNs) / double(decoded) / 1000 : 0;
    state.counters["paint_us"] = paints ? double(paintNs) / double(paints) / 1000 : 0;
    state.counters["bare_decode_us"] = bareNs / 1000;
    state.counters["cost_us"] = costNs / 1000;
    state.counters["cost_ratio"] = bareNs > 0 ? costNs / bareNs : 0;
    state.counters["cpu_ms_per_stream_s"] = cpu * 1000 / channels / elapsed;
    state.counters["cpu_cores"] = cpu / elapsed;
    state.counters["ui_delay_p99_ms"] = p99;
    state.counters["ui_delay_max_ms"] = worst;
    state.counters["client_cpus"] = double(cpus.client.size());
    state.counters["unpinned_threads"] = unpinned;
  }
}

BENCHMARK(BM_LiveGrid)
    ->ArgNames({"channels", "fps", "main"})
    ->Args({36, 25, 0})
    ->Args({16, 25, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  TimedApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
