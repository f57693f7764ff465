// A playing device of four channels is dropped for longer than its session recovers and restored,
// again and again for the soak length (VZ_SOAK_SECONDS), two cycles at the least: each time it goes
// offline and plays again by itself, and at the end the program holds no more threads or file
// descriptors than after the first cycle.
#include "DevsimFrameFixture.h"

#include "support/SoakLength.h"

#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

namespace {

int CountEntries(const char* folder) {
  return int(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}
int Threads() { return CountEntries("/proc/self/task"); }
int Descriptors() { return CountEntries("/proc/self/fd"); }

} // namespace

TEST_F(DevsimFrameTest, DroppedAndRestoredAgainAndAgainEveryChannelPlays) {
  const qint64 lengthMs = SoakSeconds() * 1000LL;
  PlayAll();
  SimDevice* device = sim->Device(0);
  int threads = 0;
  int descriptors = 0;
  QElapsedTimer timer;
  timer.start();
  int cycles = 0;
  for (; cycles < 2 || timer.elapsed() < lengthMs; ++cycles) {
    device->DropLinks(0);
    ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOffline; }, kWaitMs))
        << "cycle " << cycles;
    device->Restore();
    ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline && AllPlay(); }, kWaitMs))
        << "cycle " << cycles;
    seen.clear();
    if (cycles == 0) { // the pools and sockets of a playing device stand from here on
      threads = Threads();
      descriptors = Descriptors();
    }
  }
  // Threads of ended attempts and sockets of closed links may take a moment to go.
  EXPECT_TRUE(WaitUntil([&] { return Threads() <= threads && Descriptors() <= descriptors; },
                        kWaitMs))
      << "threads " << Threads() << " (" << threads << "), descriptors " << Descriptors() << " ("
      << descriptors << ")";
  std::printf("%d link-drop cycles in %.1f s; threads %d -> %d, descriptors %d -> %d\n", cycles,
              double(timer.elapsed()) / 1000, threads, Threads(), descriptors, Descriptors());
}
