// The disk thread: it checks on its own, deletes the oldest day beside file starts that delete
// too and option changes, and stops and joins.
#include "events/DeviceEventMessages.h"
#include "events/DiskServer.h"
#include "platform/WindowMessages.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Runs the disk server's own thread over real folders while the test supplies the free space and
// counts the disk-full messages. The figure sits behind a mutex because the disk thread reads it
// while the test changes it. Each test loads the options before the start, so the first check
// already has a disk to judge. The first test lets checks, file starts and option changes compete
// for the same day folders, the second counts repeated reports and starts the thread again.
struct Figures : FreeSpaceSource {
  std::mutex mutex;
  // One figure answers for whichever folder is asked. The second test leaves it at 100 and relies
  // on that being short under the default options.
  std::int64_t free = 100;
  std::int64_t FreeMB(const QString&) override {
    std::lock_guard lock(mutex);
    return free;
  }
  void Set(std::int64_t mb) {
    std::lock_guard lock(mutex);
    free = mb;
  }
};

struct Counter : MessageTarget {
  int full = 0;
  LRESULT WindowProc(UINT message, WPARAM, LPARAM) override {
    full += message == WM_DISK_FULL;
    return 0;
  }
};

void MakeDay(const QString& folder) {
  QDir().mkpath(folder + "/P_01");
  QFile f(folder + "/P_01/10_00_00.264");
  if (f.open(QIODevice::WriteOnly))
    f.write(QByteArray(1024, 'v'));
}

} // namespace

TEST(DiskServerThread, FileStartsAndTheDiskThreadDeleteDaysSideBySideAndNeverToday) {
  TempHome home;
  const QString disk = home.path("disk/");
  const QString root = disk + TDiskServer::RecordRoot(kRecordKindNormal);
  const QString today = QDate::currentDate().toString("yyyy_MM_dd");
  QStringList old;
  for (int i = 1; i <= 6; ++i) {
    // Odd ages go to D1 and even ones to D0, so the old days lie in two device folders and D0 also
    // holds today.
    old << root + QString("D%1/").arg(i % 2) +
               QDate::currentDate().addDays(-i).toString("yyyy_MM_dd");
    MakeDay(old.back());
  }
  MakeDay(root + "D0/" + today);

  Figures figures;
  Counter window;
  TDiskServer server(&figures);
  server.SetMainWindow(window.GetSafeHwnd());
  RECORD_CONFIG options;
  options.Disk[0] = disk;
  options.ProcDiskFull = 1;
  options.ResSize = 10;
  figures.Set(5000);
  server.OnRecordOptionsChanged(options, 0);
  server.SetCheckInterval(1); // the thread checks, and deletes while short, all the time
  ASSERT_EQ(server.StartDiskSrvr(), 1);
  EXPECT_EQ(server.StartDiskSrvr(), 1) << "a second start changes nothing";

  // Written here and read by the options thread, so it must be atomic.
  std::atomic<bool> done{false};
  std::thread options_([&] {
    RECORD_CONFIG o = options;
    for (int i = 0; !done; ++i) {
      // Steps through 1 to 60 so the options keep changing, while disk and reserve stay the same
      // and give no cause for a disk switch.
      o.SwitchTime = 1 + i % 60;
      server.OnRecordOptionsChanged(o, 1);
    }
  });
  // The figure stays at 5 however much is deleted, so a start runs out of old days and returns no
  // path.
  figures.Set(5); // below the reserve: starts and checks delete, one day at a time
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(server.AllocRecordPath("A", "h", 1, kRecordKindNormal), QString())
        << "only today is left, or the figures never change";
  done = true;
  // The thread uses server and options by reference and must end before they do.
  options_.join();
  for (const QString& day : old)
    EXPECT_FALSE(QFileInfo::exists(day)) << day.toStdString();
  EXPECT_TRUE(QFileInfo::exists(root + "D0/" + today + "/P_01/10_00_00.264")) << "today stays";

  figures.Set(5000);
  EXPECT_EQ(server.AllocRecordPath("A", "h", 1, kRecordKindNormal), root + "A");
  server.StopDiskSrvr();
  EXPECT_FALSE(server.IsStarted());
  EXPECT_EQ(window.full, 0) << "policy 1 never stops the recordings";
}

TEST(DiskServerThread, ChecksEveryIntervalAndReportsAFullDiskEachTime) {
  TempHome home;
  Figures figures;
  Counter window;
  TDiskServer server(&figures);
  server.SetMainWindow(window.GetSafeHwnd());
  RECORD_CONFIG options;
  options.Disk[0] = home.path("disk/");
  server.OnRecordOptionsChanged(options, 0);
  server.SetCheckInterval(20);
  ASSERT_EQ(server.StartDiskSrvr(), 1);
  // Three messages show that the report repeats with the checks and is not given just once.
  EXPECT_TRUE(WaitUntil([&] { return window.full >= 3; }, 20000));
  server.StopDiskSrvr();
  EXPECT_FALSE(server.IsStarted());
  EXPECT_EQ(server.StartDiskSrvr(), 1) << "starts again";
  server.StopDiskSrvr();
}
