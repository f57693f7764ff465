// The record search over a large tree of recordings on four disks, with find over the same tree
// as the yardstick. See README.md for what it reports.
#include "TempHomeMain.h"

#include "events/DiskServer.h"
#include "events/SearchFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int kDisks = 4, kDevicesPerDisk = 25;
constexpr off_t kFileBytes = 600000; // above the search's minimum; sparse, so no blocks

// VZ_BENCH_SEARCH_FILES files (default 100 000, 10 000 in a short run; the full run takes
// 1 000 000), spread over four disks of 25 device folders each, all of them record files of
// channels 1 to 4.
struct Tree {
  QTemporaryDir dir{qEnvironmentVariable("VZ_BENCH_DISK_DIR", QDir::tempPath()) +
                    "/vzsearch-XXXXXX"};
  int files = BenchSetting("VZ_BENCH_SEARCH_FILES", 100000, 10000);
  int made = 0; // the files the tree holds
  SearchFileRequest request;

  Tree() {
    const int perFolder = std::max(1, files / (kDisks * kDevicesPerDisk));
    files = perFolder * kDisks * kDevicesPerDisk;
    for (int d = 0; d < kDisks; ++d) {
      const QString disk = dir.path() + QString("/disk%1/").arg(d);
      request.drives[size_t(d)] = disk;
      for (int v = 0; v < kDevicesPerDisk; ++v) {
        const QString folder = disk + TDiskServer::RecordRoot(1) +
                               QString("Camera%1(10.0.%2.%3_8200)/rec/").arg(v).arg(d).arg(v + 1);
        QDir().mkpath(folder);
        for (int f = 0; f < perFolder; ++f) {
          const QByteArray name =
              QFile::encodeName(folder + QString("2026-12-15_CH%1_%2_%3_%4.avi")
                                             .arg(f % 4 + 1, 2, 10, QChar('0'))
                                             .arg(f / 3600 % 24, 2, 10, QChar('0'))
                                             .arg(f / 60 % 60, 2, 10, QChar('0'))
                                             .arg(f % 60, 2, 10, QChar('0')));
          const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
          if (fd >= 0) {
            made += ::ftruncate(fd, kFileBytes) == 0;
            ::close(fd);
          }
        }
      }
    }
    request.subFolder = "rec";
  }
};

Tree& TheTree() {
  static Tree tree;
  return tree;
}

using Clock = std::chrono::steady_clock;

struct Counter {
  std::atomic<std::int64_t> found{0};
  std::atomic<std::int64_t> firstNs{-1};
  Clock::time_point start;
  static void Callback(const SearchFileResult*, void* user) {
    auto* self = static_cast<Counter*>(user);
    if (self->found.fetch_add(1) == 0)
      self->firstNs = std::chrono::nanoseconds(Clock::now() - self->start).count();
  }
};

void WaitIdle(const TSearchFile& search) {
  while (search.IsRunning())
    std::this_thread::yield();
}

// The yardstick: find listing the same record files, each looked at for its size as the search
// does, in the same run.
double FindMs(const Tree& tree) {
  QElapsedTimer t;
  t.start();
  QProcess find;
  find.start("find", {tree.dir.path(), "-name", "*.avi", "-size", "+526336c"});
  find.waitForFinished(-1);
  find.readAllStandardOutput();
  return double(t.nsecsElapsed()) / 1e6;
}

void BM_SearchAllFiles(benchmark::State& state) {
  Tree& tree = TheTree();
  double totalMs = 0, firstMs = 0;
  std::int64_t found = 0;
  for (auto _ : state) {
    TSearchFile search;
    Counter counter;
    search.SetSearchCB(&Counter::Callback, &counter);
    counter.start = Clock::now();
    search.DoSearch(tree.request);
    WaitIdle(search);
    const double ms =
        std::chrono::duration<double, std::milli>(Clock::now() - counter.start).count();
    state.SetIterationTime(ms / 1000);
    totalMs += ms;
    firstMs += double(counter.firstNs.load()) / 1e6;
    found = counter.found;
  }
  double findMs = 0;
  for (int i = 0; i < 3; ++i)
    findMs += FindMs(tree) / 3;
  const double runs = double(state.iterations());
  CheckLoad(state, "files", tree.files, tree.made);
  if (found == 0)
    FailRun("the search found no file");
  state.counters["files"] = tree.files;
  state.counters["found"] = double(found);
  state.counters["first_result_ms"] = firstMs / runs;
  state.counters["total_ms"] = totalMs / runs;
  state.counters["files_per_s"] = double(found) / (totalMs / runs / 1000);
  state.counters["find_ms"] = findMs;
  state.counters["ratio_to_find"] = totalMs / runs / findMs;
}

// A stop asked for mid-search, from another thread: the time until the search thread is idle.
void BM_StopLatency(benchmark::State& state) {
  Tree& tree = TheTree();
  double worstMs = 0, sumMs = 0;
  for (auto _ : state) {
    TSearchFile search;
    Counter counter;
    search.SetSearchCB(&Counter::Callback, &counter);
    counter.start = Clock::now();
    search.DoSearch(tree.request);
    while (counter.found.load() < tree.files / 3 && search.IsRunning())
      std::this_thread::yield();
    const auto asked = Clock::now();
    search.StopSearch();
    WaitIdle(search);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
    state.SetIterationTime(ms / 1000);
    worstMs = std::max(worstMs, ms);
    sumMs += ms;
  }
  state.counters["stop_ms_mean"] = sumMs / double(state.iterations());
  state.counters["stop_ms_worst"] = worstMs;
}

} // namespace

BENCHMARK(BM_SearchAllFiles)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StopLatency)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarksInTempHome(argc, argv); }
