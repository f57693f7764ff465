// The disk server as the main frame starts it: its thread reports a full disk to the main window,
// which stops the recordings, and a disk change restarts them; its log lies in the program folder.
#include "FrameFixture.h"

#include "events/DeviceEventMessages.h"
#include "events/DiskServer.h"
#include "support/WaitUntil.h"

#include <QDir>

#include <atomic>

TEST_F(MainFrameTest, TheDiskThreadReportsAFullDiskToTheMainWindow) {
  TDiskServer& disks = TDiskServer::Instance();
  disks.SetCheckInterval(50);
  Start();
  RecordingFrame& frame = *app.frame;
  ASSERT_TRUE(disks.IsStarted());
  int full = 0, restart = 0;
  frame.afterMessage = [&](UINT message, WPARAM, LPARAM) {
    full += message == WM_DISK_FULL;
    restart += message == WM_DISK_RESTART_RECORD;
  };

  // A reserve no disk can hold, policy 0: every check stops the recordings.
  RECORD_CONFIG options = disks.GetRecordOptions();
  ASSERT_EQ(disks.GetCurrentDisk(), options.Disk[0]);
  const QString second = home.path("second/");
  QDir().mkpath(second);
  options.Disk[1] = second;
  options.ResSize = 1 << 30;
  options.ProcDiskFull = 0;
  disks.OnRecordOptionsChanged(options, 1);
  EXPECT_TRUE(WaitUntil([&] { return full >= 2; }, 30000)) << "a report at every check";
  EXPECT_EQ(disks.AllocRecordPath("Gate", "h", 554, kRecordKindNormal), QString());

  // Room again on the other folder, and a reserve it can hold: the next file moves there.
  options.ResSize = 1;
  disks.OnRecordOptionsChanged(options, 1);
  const QString folder = disks.AllocRecordPath("Gate", "h", 554, kRecordKindNormal);
  EXPECT_TRUE(folder.endsWith("TavmoFile/REAL/Normal/Gate")) << folder.toStdString();
  EXPECT_TRUE(folder.startsWith(disks.GetCurrentDisk()));
  if (disks.GetCurrentDisk() != options.Disk[0]) {
    EXPECT_TRUE(WaitUntil([&] { return restart >= 1; }, 30000));
    EXPECT_TRUE(WaitUntil([&] { return frame.Count("RestartAllRecordings") >= 1; }, 30000));
  }
  EXPECT_TRUE(disks.GetLog().FilePath().startsWith(home.path("DiskServerLog/")))
      << disks.GetLog().FilePath().toStdString();

  frame.afterMessage = nullptr;
  disks.StopDiskSrvr();
  disks.SetCheckInterval(10000);
}
