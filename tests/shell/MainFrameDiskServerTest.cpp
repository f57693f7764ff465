// The disk server as the main frame starts it: its thread reports a full disk to the main window,
// which stops the recordings, and a disk change restarts them while a device records; its log
// lies in the program folder.
#include "FrameFixture.h"

#include "device/DeviceCache.h"
#include "device/DeviceIdentity.h"
#include "device/ObjectRegistry.h"
#include "device/VornChannel.h"
#include "events/ActionServer.h"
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
  QCoreApplication::processEvents();
  EXPECT_EQ(restart, 0) << "nothing records, so a switch moves no recording";
  EXPECT_TRUE(disks.GetLog().FilePath().startsWith(home.path("DiskServerLog/")))
      << disks.GetLog().FilePath().toStdString();

  frame.afterMessage = nullptr;
  disks.StopDiskSrvr();
  disks.SetCheckInterval(10000);
}

// Both threads post to the main window: a program that ends with them running races its own exit.
TEST_F(MainFrameTest, TheWindowsEndStopsTheThreadsThatPostToIt) {
  Start();
  ASSERT_TRUE(TDiskServer::Instance().IsStarted());
  ASSERT_TRUE(ActionServer::Instance().IsStarted());
  app.DestroyFrame();
  EXPECT_FALSE(TDiskServer::Instance().IsStarted());
  EXPECT_FALSE(ActionServer::Instance().IsStarted());
}

namespace {

// A device whose record stream the test opens and closes as an adapter would; a started file is
// a recording with its stream open.
class RecordingDevice : public CIDevice {
public:
  using CIDevice::CIDevice;
  void SetRecord(long channel, bool streamOpen, RECORD_STATE state) {
    RECORD_STREAM_SLOT* slot = RecordSlot(channel);
    slot->StreamHandle = streamOpen ? this : nullptr;
    slot->RecordState = state;
  }
  // An alarm recording alone: its record stream open, no normal record state.
  void SetAlarm(long channel, bool on) {
    RecordSlot(channel)->StreamHandle = on ? this : nullptr;
    RecordSlot(channel)->AlarmRecording = on ? 1 : 0;
  }
  CONNECT_STATE GetRecordConnectState(long channel) override {
    return RecordSlot(channel)->StreamHandle.load() ? CONNECT_OK : CONNECT_NONE;
  }
  int StartRecord(const QString& file, int, long channel) override {
    files << file;
    SetRecord(channel, true, RECORD_RUNNING);
    return 1;
  }
  int StopRecord(long channel) override {
    SetRecord(channel, false, RECORD_STOPPED);
    return 1;
  }
  QStringList files;
};

} // namespace

// IsAnyDeviceRecording asks every channel that the cache lists as recording for its open stream;
// the disk server asks it (and for alarm recordings) before a switch, and only a running
// recording moves to the new disk.
TEST_F(MainFrameTest, ADiskSwitchMovesTheRecordingsOnlyWhileADeviceRecords) {
  Start();
  RecordingFrame& frame = *app.frame;
  TDeviceCache& cache = *GetDeviceCache();
  _tagDEV_DATA record;
  record.DevType = DEVTYPE_VORN;
  record.DeviceName = "Gate";
  record.GlobalID = NextGlobalID();
  auto* device = new RecordingDevice(&record);
  cache.AddDevice(device);
  CIDevice* channels[2] = {};
  for (int number = 1; number <= 2; ++number) {
    _tagDEV_DATA data;
    data.ChannelNumber = UINT(number);
    data.GlobalID = NextGlobalID();
    auto* channel = new CVornChannel(&data);
    channel->SetParentDevice(device);
    cache.AddDevice(channel);
    channels[number - 1] = channel;
  }
  struct Case {
    const char* what;
    bool stream;
    RECORD_STATE state;
    int recording;
  } cases[] = {
      {"idle", false, RECORD_STOPPED, 0},
      {"a state a late report left, no stream", false, RECORD_RUNNING, 0},
      {"a stream without a record state", true, RECORD_STOPPED, 0},
      {"recording", true, RECORD_RUNNING, 1},
  };
  for (const Case& c : cases) {
    device->SetRecord(2, c.stream, c.state);
    EXPECT_EQ(IsAnyDeviceRecording(), c.recording) << c.what;
  }

  int restarts = 0;
  frame.afterMessage = [&](UINT message, WPARAM, LPARAM) {
    restarts += message == WM_DISK_RESTART_RECORD;
  };
  TDiskServer& disks = TDiskServer::Instance();
  const QString a = home.path("a/"), b = home.path("b/");
  QDir().mkpath(a);
  QDir().mkpath(b);
  RECORD_CONFIG options = disks.GetRecordOptions();
  options.Disk = {};
  options.Disk[0] = a;
  device->SetRecord(2, false, RECORD_STOPPED);
  disks.OnRecordOptionsChanged(options, 1);
  ASSERT_EQ(disks.GetCurrentDisk(), a);
  QCoreApplication::processEvents();
  EXPECT_EQ(restarts, 0) << "nothing records: nothing to move";

  device->SetRecord(2, true, RECORD_RUNNING);
  options.Disk[0] = b;
  disks.OnRecordOptionsChanged(options, 1);
  ASSERT_EQ(disks.GetCurrentDisk(), b);
  EXPECT_SOON(restarts == 1);
  EXPECT_SOON(device->files.size() == 1);
  ASSERT_EQ(device->files.size(), 1);
  EXPECT_TRUE(device->files[0].startsWith(b + TDiskServer::RecordRoot(kRecordKindNormal)))
      << device->files[0].toStdString() << " " << channels[1]->GetChannelNumber();
  device->SetRecord(2, false, RECORD_STOPPED);

  // An alarm recording alone moves too: it would go on writing to a disk the options dropped.
  device->SetAlarm(1, true);
  EXPECT_EQ(IsAnyDeviceRecording(), 0);
  options.Disk[0] = a;
  disks.OnRecordOptionsChanged(options, 1);
  ASSERT_EQ(disks.GetCurrentDisk(), a);
  EXPECT_SOON(restarts == 2);
  frame.afterMessage = nullptr;
  device->SetAlarm(1, false);
}
