// A playing device of four channels is dropped for longer than its session recovers and restored,
// again and again (VZ_LINK_DROP_CYCLES, 200 by default): each time it goes offline and plays again
// by itself, and at the end the program holds no more threads or file descriptors than after the
// first cycle.
#include "DevsimFrameFixture.h"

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
  const int asked = qEnvironmentVariableIntValue("VZ_LINK_DROP_CYCLES");
  const int cycles = asked > 0 ? asked : 200;
  PlayAll();
  SimDevice* device = sim->Device(0);
  int threads = 0;
  int descriptors = 0;
  QElapsedTimer timer;
  timer.start();
  for (int cycle = 0; cycle < cycles; ++cycle) {
    device->DropLinks(0);
    ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOffline; }, kWaitMs))
        << "cycle " << cycle;
    device->Restore();
    ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline && AllPlay(); }, kWaitMs))
        << "cycle " << cycle;
    seen.clear();
    if (cycle == 0) { // the pools and sockets of a playing device stand from here on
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
