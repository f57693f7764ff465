// Local recording at full load: simulated devices stream their main streams at about 4 Mbit/s a
// channel and the adapters write every channel into record files, each file cut once a minute the
// way the main frame cuts it (a cut, then a start). See README.md for what it reports.
//
// The devices run in the devsim program, on CPUs of their own; this process keeps to two CPUs,
// so its CPU time is the client's alone.
#include "DevsimProgram.h"
#include "TestPattern.h"

#include "adapters/AdapterDevice.h"
#include "adapters/DevsimDevice.h"
#include "adapters/RecordFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr int kChannelsPerDevice = 4;
constexpr int kFps = 25;
const QSize kMain(960, 720); // about 20 KB a picture: 4 Mbit/s at 25 a second

// The record folder: VZ_BENCH_DIR, else a temporary folder.
QString BenchFolder(QTemporaryDir& temporary) {
  const QString asked = qEnvironmentVariable("VZ_BENCH_DIR");
  if (asked.isEmpty())
    return temporary.path();
  QDir().mkpath(asked);
  return asked;
}

struct Channel {
  CIDevice* device = nullptr;
  long number = 0;
  QStringList files;
  std::int64_t nextCutMs = 0;
};

// Frames written into a channel's files, and the frames missing between the first and the last.
void CountFrames(const QStringList& files, std::uint64_t* written, std::uint64_t* gaps,
                 std::uint64_t* bytes) {
  std::optional<std::uint32_t> last;
  for (const QString& file : files) {
    RecordFileReader reader;
    QString error;
    if (!reader.Open(file, &error))
      continue;
    QByteArray payload;
    bool key = false;
    int channel = 0;
    std::uint32_t frame = 0;
    while (reader.Next(&payload, &key, &error)) {
      ++*written;
      *bytes += std::uint64_t(payload.size());
      if (!ReadFrameMark(payload, &channel, &frame))
        continue;
      if (last && frame > *last)
        *gaps += frame - *last - 1;
      last = frame;
    }
  }
}

// Seconds to write total bytes in frames of one size, by RecordFile and by dd, into folder; an
// empty answer when the write failed, which must never pass for the fastest.
std::optional<double> WriterSeconds(const QString& folder, const QByteArray& frame, qint64 total) {
  RecordFile file;
  QElapsedTimer timer;
  timer.start();
  const QString path = folder + "/ceiling.asf";
  const auto removed = qScopeGuard([&] { QFile::remove(path); });
  if (!file.Open(path, nullptr))
    return {};
  for (qint64 written = 0; written < total; written += frame.size())
    if (!file.WriteVideo(frame, true, kMain.width(), kMain.height(), kFps))
      return {};
  file.Close();
  return double(timer.nsecsElapsed()) / 1e9;
}

std::optional<double> DdSeconds(const QString& folder, const QByteArray& frame, qint64 total) {
  QProcess dd;
  QElapsedTimer timer;
  timer.start();
  const QString path = folder + "/dd.bin";
  const auto removed = qScopeGuard([&] { QFile::remove(path); });
  dd.start("dd", {"if=/dev/zero", "of=" + path, "bs=" + QString::number(frame.size()),
                  "count=" + QString::number(total / frame.size()), "status=none"});
  if (!dd.waitForFinished(600000) || dd.exitStatus() != QProcess::NormalExit || dd.exitCode() != 0)
    return {};
  return double(timer.nsecsElapsed()) / 1e9;
}

void BM_Recording(benchmark::State& state) {
  // A short run records one device's four channels for a few seconds, a cut every second.
  const int deviceCount = ShortRun() ? 1 : 9;
  const int channelCount = deviceCount * kChannelsPerDevice;
  const int seconds = BenchSetting("VZ_BENCH_SECONDS", 60, 5);
  const int cutMs = BenchSetting("VZ_BENCH_CUT_SECONDS", 60, 1) * 1000;
  const qint64 ceilingBytes = (ShortRun() ? 16LL : 512LL) << 20;
  const CpuSplit cpus = CpuSplit::Make();
  if (!cpus.problem.isEmpty())
    return state.SkipWithError(qPrintable(cpus.problem));
  QTemporaryDir temporary;
  const QString folder = BenchFolder(temporary);
  // No login threads here: a start opens its stream before it answers, as the tests have it.
  DevsimDevice::SetLiveViewOnLoginThread(false);

  for (auto _ : state) {
    Simulator sim;
    QString error;
    if (!sim.Start(deviceCount, kFps, kMain, &error, kChannelsPerDevice, cpus.devices) ||
        !cpus.PinClient(&error)) {
      state.SkipWithError(error.toStdString().c_str());
      return;
    }
    std::vector<std::unique_ptr<CIDevice>> devices;
    std::vector<Channel> channels;
    for (int d = 0; d < deviceCount; ++d) {
      _tagDEV_DATA data;
      data.DevType = DEVTYPE_VORN;
      data.HostName = QStringLiteral("127.0.1.%1").arg(d + 1);
      data.RTSPPort = sim.Port(d);
      data.UserName = data.Password = QStringLiteral("qorte");
      data.GlobalID = unsigned(d + 1);
      devices.emplace_back(CreateAdapterDevice(DEVTYPE_VORN, &data));
      if (devices.back()->Login(1) != 1) {
        state.SkipWithError("a device refused the login");
        return;
      }
      for (long ch = 1; ch <= kChannelsPerDevice; ++ch)
        channels.push_back({devices.back().get(), ch, {}, 0});
    }
    const auto start = [&](Channel& c, int part) {
      const QString file = QStringLiteral("%1/d%2_ch%3_%4.asf")
                               .arg(folder)
                               .arg(c.device->GetGlobalID())
                               .arg(c.number)
                               .arg(part);
      c.files << file;
      return c.device->StartRecord(file, cutMs / 1000, c.number) == 1;
    };

    sim.CommandAll(QStringLiteral("pause"));
    for (Channel& c : channels)
      if (!start(c, 0)) {
        state.SkipWithError("a recording did not start");
        return;
      }
    std::uint64_t sentBefore = 0;
    for (int d = 0; d < deviceCount; ++d)
      sentBefore += sim.Stat(d, QStringLiteral("frames"));
    // Each channel's first cut comes at its own moment, so the cuts spread over the minute.
    for (size_t k = 0; k < channels.size(); ++k)
      channels[k].nextCutMs = std::int64_t(cutMs) * std::int64_t(2 * k + 1) / (2 * channelCount);
    const double cpuBefore = CpuSeconds();
    QElapsedTimer timer;
    timer.start();
    sim.CommandAll(QStringLiteral("restore"));
    QElapsedTimer streamed;
    streamed.start();
    int cuts = 0;
    while (timer.elapsed() < seconds * 1000) {
      for (Channel& c : channels)
        if (timer.elapsed() >= c.nextCutMs) {
          c.device->CutRecord(c.number); // the main frame's cut: the frames in between go on
          start(c, int(c.files.size()));
          c.nextCutMs += cutMs;
          ++cuts;
        }
      QThread::msleep(5);
    }
    sim.CommandAll(QStringLiteral("pause"));
    const double streaming = double(streamed.nsecsElapsed()) / 1e9;
    QThread::msleep(1000); // what is on its way arrives
    const double elapsed = double(timer.nsecsElapsed()) / 1e9;
    const double cpu = CpuSeconds() - cpuBefore;
    for (Channel& c : channels)
      c.device->StopRecord(c.number);
    std::uint64_t sent = 0, deviceDropped = 0, sessionDropped = 0;
    for (int d = 0; d < deviceCount; ++d) {
      sent += sim.Stat(d, QStringLiteral("frames"));
      deviceDropped += sim.Stat(d, QStringLiteral("dropped"));
      sessionDropped += AdapterEngine(devices[size_t(d)].get())->Session().DroppedVideoFrames();
    }
    sent -= sentBefore;
    std::uint64_t written = 0, gaps = 0, bytes = 0;
    for (const Channel& c : channels)
      CountFrames(c.files, &written, &gaps, &bytes);
    devices.clear();
    if (written == 0)
      return state.SkipWithError("nothing was recorded");

    // The writer's ceiling: the same amount of pictures of the recorded size through RecordFile
    // and through dd into the same folder, best of three each.
    const QByteArray frame(int(bytes / std::max<std::uint64_t>(written, 1)), 'x');
    const qint64 total = ceilingBytes;
    double writer = 1e9, dd = 1e9;
    for (int round = 0; round < 3; ++round) {
      const std::optional<double> byWriter = WriterSeconds(folder, frame, total);
      const std::optional<double> byDd = DdSeconds(folder, frame, total);
      if (!byWriter || !byDd)
        return state.SkipWithError(!byWriter ? "the writer failed to write its ceiling run"
                                             : "dd failed to write its ceiling run");
      writer = std::min(writer, *byWriter);
      dd = std::min(dd, *byDd);
    }

    // The load: every channel's frames for the time the devices streamed.
    CheckLoad(state, "frames", double(channelCount) * kFps * streaming, double(sent));
    state.counters["sent"] = double(sent);
    state.counters["written"] = double(written);
    state.counters["lost"] = double(sent > written ? sent - written : 0);
    state.counters["gaps"] = double(gaps);
    state.counters["device_dropped"] = double(deviceDropped);
    state.counters["session_dropped"] = double(sessionDropped);
    state.counters["cuts"] = cuts;
    state.counters["mbit_per_channel"] = double(bytes) * 8 / 1e6 / elapsed / channelCount;
    state.counters["cpu_ms_per_stream_s"] = cpu * 1000 / channelCount / elapsed;
    state.counters["cpu_cores"] = cpu / elapsed;
    state.counters["writer_mb_s"] = double(total) / 1e6 / writer;
    state.counters["dd_mb_s"] = double(total) / 1e6 / dd;
    state.counters["writer_to_dd"] = dd / writer;
  }
}

BENCHMARK(BM_Recording)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  QGuiApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
