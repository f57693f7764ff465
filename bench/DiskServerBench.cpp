// The disk server's periodic check over a large recording tree with nothing to delete, and a file
// start's folder allocation beside it. See README.md for what it reports.
#include "TempHomeMain.h"

#include "events/DiskServer.h"
#include "platform/Clock.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

namespace {

constexpr int kDays = 30, kChannels = 4, kFiles = 12;
// 200 devices, 288 000 files; a short run builds a tenth.
int Devices() { return ShortRun() ? 20 : 200; }
double Files() { return double(Devices()) * kDays * kChannels * kFiles; }

// Plenty of space on every disk, and how often it was asked.
struct Figures : FreeSpaceSource {
  std::atomic<int> reads{0};
  std::int64_t FreeMB(const QString&) override {
    ++reads;
    return 1 << 20;
  }
};

// The tree of the recordings: devices, the last 30 days (today's included), channels, files.
struct Tree {
  QTemporaryDir dir{qEnvironmentVariable("VZ_BENCH_DISK_DIR", QDir::tempPath()) + "/vzdisk-XXXXXX"};
  QString disk = dir.path() + "/";
  QString empty = dir.path() + "/empty/";
  int made = 0; // the files the tree holds

  Tree() {
    QDir().mkpath(empty);
    const QDate today = QDate::currentDate();
    const QString root = disk + TDiskServer::RecordRoot(kRecordKindNormal);
    for (int d = 0; d < Devices(); ++d)
      for (int day = 0; day < kDays; ++day) {
        const QString dayFolder = root + QString("Device%1/").arg(d, 3, 10, QChar('0')) +
                                  today.addDays(-day).toString("yyyy_MM_dd") + "/";
        for (int c = 1; c <= kChannels; ++c) {
          const QString channel = dayFolder + QString("P_%1/").arg(c, 2, 10, QChar('0'));
          QDir().mkpath(channel);
          for (int f = 0; f < kFiles; ++f) {
            const QByteArray name =
                QFile::encodeName(channel + QString("%1_00_00.264").arg(f * 2, 2, 10, QChar('0')));
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) {
              ++made;
              ::close(fd);
            }
          }
        }
      }
  }
};

Tree& TheTree() {
  static Tree tree;
  return tree;
}

RECORD_CONFIG Options(const QString& disk) {
  RECORD_CONFIG o;
  o.Disk[0] = disk;
  o.NormalRecSaved = kDays; // every day is kept
  o.ResSize = 2048;
  return o;
}

// ms that find takes with these arguments, its output read and dropped.
double FindMs(const QStringList& arguments) {
  QElapsedTimer t;
  t.start();
  QProcess find;
  find.setStandardOutputFile(QProcess::nullDevice());
  find.start("find", arguments);
  find.waitForFinished(-1);
  return double(t.nsecsElapsed()) / 1e6;
}

// The yardstick: find listing the same day folders, in the same run.
double FindMs(const QString& root, int depth) {
  return FindMs({root, "-mindepth", QString::number(depth), "-maxdepth", QString::number(depth),
                 "-type", "d"});
}

// The first pass after a start looks at every file of the archive (a crash may have left an
// empty file behind); its yardstick is find printing each file's size, a walk that stats them.
void BM_CheckDiskFirstPass(benchmark::State& state) {
  Tree& tree = TheTree();
  CheckLoad(state, "files", Files(), tree.made);
  const QString root = tree.disk + "TavmoFile";
  double passMs = 0, findMs = 0;
  for (auto _ : state) {
    Figures figures;
    TDiskServer server(&figures);
    server.OnRecordOptionsChanged(Options(tree.disk), 0);
    QElapsedTimer t;
    t.start();
    server.CheckDisk();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    state.SetIterationTime(ms / 1000);
    passMs += ms;
    findMs += FindMs({root, "-type", "f", "-printf", "%s\n"});
  }
  const double runs = double(state.iterations());
  state.counters["files"] = Files();
  state.counters["first_pass_ms"] = passMs / runs;
  state.counters["find_sizes_ms"] = findMs / runs;
  state.counters["ratio_to_find_sizes"] = passMs / findMs;
}

void BM_CheckDiskNothingToDelete(benchmark::State& state) {
  Tree& tree = TheTree();
  CheckLoad(state, "files", Files(), tree.made);
  Figures figures;
  TDiskServer server(&figures);
  server.OnRecordOptionsChanged(Options(tree.disk), 0);
  server.CheckDisk(); // the first pass, which looks at every file, is measured above
  for (auto _ : state)
    server.CheckDisk();
  const QString root = tree.disk + "TavmoFile/REAL/Normal";
  double findDays = 0, findAll = 0;
  for (int i = 0; i < 3; ++i) {
    findDays += FindMs(root, 2) / 3;
    findAll += FindMs(root, 3) / 3;
  }
  QElapsedTimer t;
  t.start();
  server.CheckDisk();
  const double passMs = double(t.nsecsElapsed()) / 1e6;
  state.counters["day_folders"] = Devices() * kDays;
  state.counters["files"] = Files();
  state.counters["pass_ms"] = passMs;
  state.counters["find_days_ms"] = findDays;
  state.counters["find_channels_ms"] = findAll;
  state.counters["ratio_to_find_days"] = passMs / findDays;
}

// A file start beside the big tree and beside an empty disk: the same cost, and one look at the
// free space of each disk, so no folder is walked.
void BM_AllocRecordPath(benchmark::State& state) {
  Tree& tree = TheTree();
  const bool big = state.range(0) == 1;
  Figures figures;
  TDiskServer server(&figures);
  server.OnRecordOptionsChanged(Options(big ? tree.disk : tree.empty), 0);
  QTemporaryDir logs;
  server.GetLog().Open(logs.path());
  figures.reads = 0;
  std::int64_t calls = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(server.AllocRecordPath("Device007", "h", 554, kRecordKindNormal));
    ++calls;
  }
  state.SetLabel(big ? QStringLiteral("beside %1 recordings").arg(tree.made).toStdString()
                     : "empty disk");
  state.counters["free_space_reads_per_call"] = double(figures.reads) / double(calls);
}

} // namespace

BENCHMARK(BM_CheckDiskFirstPass)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckDiskNothingToDelete)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(ShortRun() ? 0.2 : 2);
BENCHMARK(BM_AllocRecordPath)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return RunBenchmarksInTempHome(argc, argv); }
