// Local recording of a simulated camera as the main frame drives it: a scheduled channel shown in
// a window records from its schedule's timer, its files are cut by length and at midnight
// (a fake clock), and not one frame the device sent is missing from the files, counted by the
// frame numbers the simulator writes into each picture.
#include "LocalRecordingFixture.h"

TEST_F(LocalRecordingTest, AScheduledChannelIsCutByLengthAndAtMidnightWithoutLosingAFrame) {
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  UseRecordFolder();
  CIDevice* channel = device_->GetSubChannel(0);
  ASSERT_TRUE(Window(0)->OpenChannel(channel));
  ASSERT_TRUE(WaitUntil([&] { return device_->IsPlaying(1) == 1; }, kWaitMs));

  clock->Advance(2000); // the schedule's timer: 23:57:02 (or the link report before it)
  ASSERT_EQ(device_->IsRecording(1), 1);
  EXPECT_EQ(device_->IsRecording(2), 0) << "scheduled, but shown in no window";
  EXPECT_EQ(Window(0)->IsLocalRecording(), 1);
  ASSERT_TRUE(NewestFileHolds(1, 5));
  clock->Advance(60000); // 23:58:02: a length cut
  ASSERT_TRUE(NewestFileHolds(2, 5));
  clock->Advance(60000); // 23:59:02: another
  ASSERT_TRUE(NewestFileHolds(3, 5));
  clock->Advance(58000); // 00:00:00: the day's cut
  ASSERT_TRUE(NewestFileHolds(4, 5));
  LiveViewContext().SetLocalRecording(channel, 0);
  EXPECT_EQ(device_->IsRecording(1), 0);
  EXPECT_EQ(Window(0)->IsLocalRecording(), 0);

  // Three files of the old day a minute apart (from the schedule's start at 23:57:00 or
  // 23:57:02), the new day's from midnight.
  const QString normal = folder + "TavmoFile/REAL/Normal/Gatehouse/";
  const QStringList expected = RecordFilesBelow(folder);
  ASSERT_EQ(expected.size(), 4) << expected.join(' ').toStdString();
  const QString second = expected[0].right(6).left(2);
  EXPECT_TRUE(second == "00" || second == "02") << expected[0].toStdString();
  EXPECT_EQ(expected[0], normal + "2026_01_05/P_01/23_57_" + second + ".asf");
  EXPECT_EQ(expected[1], normal + "2026_01_05/P_01/23_58_" + second + ".asf");
  EXPECT_EQ(expected[2], normal + "2026_01_05/P_01/23_59_" + second + ".asf");
  EXPECT_EQ(expected[3], normal + "2026_01_06/P_01/00_00_00.asf");
  // Every frame once, in order, across the files; a gap only where the session itself dropped
  // frames behind a slow callback (none on a quiet machine), never at a cut.
  std::uint64_t gaps = 0;
  std::optional<std::uint32_t> last;
  for (const QString& file : expected) {
    const std::vector<Mark> marks = MarksOf(file);
    ASSERT_FALSE(marks.empty()) << file.toStdString();
    for (const Mark& m : marks) {
      EXPECT_EQ(m.channel, 1);
      if (last) {
        ASSERT_GT(m.frame, *last) << file.toStdString();
        gaps += m.frame - *last - 1;
      }
      last = m.frame;
    }
  }
  EXPECT_EQ(gaps, AdapterEngine(device_)->Session().DroppedVideoFrames());
}

// An alarm recording lasts its duration by the alarm-record timer, a second alarm meanwhile only
// tells so, and every step reaches the operation log and the pop-up; without a disk with room
// nothing records and the entry says why.
TEST_F(LocalRecordingTest, AlarmRecordingsLastTheirDurationAndEveryStepIsReported) {
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  UseRecordFolder();
  CIDevice* channel = device_->GetSubChannel(2); // not scheduled
  ASSERT_TRUE(Window(0)->OpenChannel(channel));
  ASSERT_TRUE(WaitUntil([&] { return device_->IsPlaying(3) == 1; }, kWaitMs));
  QStringList logged, shown;
  const auto write = TreeContext().WriteLog;
  const auto show = TreeContext().ShowInfo;
  const auto text = [](int code) {
    QString t;
    COperationTable::Global().GetText(code, t);
    return t;
  };
  // The scheduled channel 1 may record beside, when a window shows it: its entries are left out.
  const QStringList normal = {text(60101), text(60102), text(60113)};
  TreeContext().WriteLog = [&](const QString& detail, int type, int subType) {
    if (type == 6 && subType == 60002 &&
        std::none_of(normal.begin(), normal.end(),
                     [&](const QString& t) { return detail.startsWith(t + ' '); }))
      logged << detail;
    write(detail, type, subType);
  };
  TreeContext().ShowInfo = [&](const QString& text, const QString&) { shown << text; };
  const DeviceConfig d = sim->Device(0)->Config();
  const QString device = QString("Gatehouse( %1_%2)").arg(d.address).arg(d.dataPort);

  StartAlarmRecording(channel->GetGlobalID(), 5);
  const QString alarmFile = folder + "TavmoFile/REAL/Alarm/Gatehouse/2026_01_05/P_03/23_57_00.asf";
  EXPECT_EQ(device_->GetAlarmRecordState(3), 1);
  EXPECT_EQ(Window(0)->IsLocalRecording(), 1);
  ASSERT_EQ(logged.size(), 1);
  EXPECT_EQ(logged.last(), text(60104) + " " + device);
  ASSERT_TRUE(WaitUntil([&] { return MarksOf(alarmFile).size() >= 3; }, kWaitMs));
  ASSERT_TRUE(WaitUntil([&] { return logged.size() == 2; }, kWaitMs)) << "the adapter's report";
  EXPECT_EQ(logged.last(), text(60105) + " " + device);

  clock->Advance(1000);
  StartAlarmRecording(channel->GetGlobalID(), 5);
  EXPECT_EQ(logged.size(), 2) << "a second alarm is no log entry";
  EXPECT_EQ(shown.last(), text(60115) + " " + device);
  clock->Advance(3000);
  EXPECT_EQ(device_->GetAlarmRecordState(3), 1) << "the duration is not extended, nor over";
  clock->Advance(1000);
  EXPECT_EQ(device_->GetAlarmRecordState(3), 0);
  EXPECT_EQ(Window(0)->IsLocalRecording(), 0);
  EXPECT_EQ(logged.last(), text(60114) + " " + device);
  EXPECT_EQ(RecordFilesBelow(folder + "TavmoFile/REAL/Alarm/").size(), 1);

  RECORD_CONFIG full = TDiskServer::Instance().GetRecordOptions();
  full.ResSize = 1 << 30; // MB: more than any disk has
  TDiskServer::Instance().OnRecordOptionsChanged(full, 0);
  LiveViewContext().SetLocalRecording(channel, 1);
  EXPECT_EQ(device_->IsRecording(3), 0);
  EXPECT_EQ(logged.last(), text(60103) + " " + text(40005) +
                               QString(" Gatehouse(%1_%2)").arg(d.address).arg(d.dataPort));
  for (const QString& file : RecordFilesBelow(folder + "TavmoFile/REAL/Normal/"))
    EXPECT_FALSE(file.contains("/P_03/")) << file.toStdString();
  TreeContext().WriteLog = write;
  TreeContext().ShowInfo = show;
}

// A new recording disk moves every running recording there at once: the disk server's message
// cuts the file, and the next one on the new disk goes on from the frame after the last.
TEST_F(LocalRecordingTest, ADiskChangeMovesTheRunningRecordingWithoutLosingAFrame) {
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  UseRecordFolder();
  CIDevice* channel = device_->GetSubChannel(3); // not scheduled
  ASSERT_TRUE(Window(0)->OpenChannel(channel));
  ASSERT_TRUE(WaitUntil([&] { return device_->IsPlaying(4) == 1; }, kWaitMs));
  LiveViewContext().SetLocalRecording(channel, 1);
  ASSERT_TRUE(NewestFileHolds(1, 5));

  const QString other = home.path("rec2/");
  QDir().mkpath(other);
  RECORD_CONFIG options = TDiskServer::Instance().GetRecordOptions();
  options.Disk = {};
  options.Disk[0] = other;
  const int restarts = app.frame->Count("RestartAllRecordings");
  TDiskServer::Instance().OnRecordOptionsChanged(options, 1);
  ASSERT_TRUE(
      WaitUntil([&] { return app.frame->Count("RestartAllRecordings") == restarts + 1; }, kWaitMs));
  EXPECT_TRUE(device_->GetRecordPath(4).startsWith(other))
      << device_->GetRecordPath(4).toStdString();
  const QString first = RecordFilesBelow(folder).value(0);
  folder = other;
  ASSERT_TRUE(NewestFileHolds(1, 5));
  LiveViewContext().SetLocalRecording(channel, 0);

  std::vector<Mark> marks = MarksOf(first);
  const std::vector<Mark> moved = MarksOf(RecordFilesBelow(other).value(0));
  ASSERT_FALSE(marks.empty());
  ASSERT_FALSE(moved.empty());
  marks.insert(marks.end(), moved.begin(), moved.end());
  std::uint64_t gaps = 0;
  for (size_t i = 1; i < marks.size(); ++i)
    gaps += marks[i].frame - marks[i - 1].frame - 1;
  EXPECT_EQ(gaps, AdapterEngine(device_)->Session().DroppedVideoFrames());
}
