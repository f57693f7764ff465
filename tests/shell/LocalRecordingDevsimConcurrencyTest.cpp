// Local recording of a simulated camera as the main frame drives it: a scheduled channel shown in
// a window records from its schedule's timer, its files are cut by length and at midnight
// (a fake clock), and not one frame the device sent is missing from the files, counted by the
// frame numbers the simulator writes into each picture.
#include "LocalRecordingFixture.h"
#include "device/DeviceEventText.h"
#include "events/ChannelLoop.h"
#include "support/Invariants.h"
#include "support/ScopedMount.h"

#include <QRegularExpression>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

TEST_F(LocalRecordingTest, AScheduledChannelIsCutByLengthAndAtMidnightWithoutLosingAFrame) {
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  UseRecordFolder();
  CIDevice* channel = device_->GetSubChannel(0);
  ASSERT_TRUE(Window(0)->OpenChannel(channel));
  ASSERT_TRUE(WaitUntil([&] { return Sends(1); }, kWaitMs));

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
  ASSERT_TRUE(WaitUntil([&] { return Sends(3); }, kWaitMs));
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
  const QString device = QString("Gatehouse (%1_%2)").arg(d.address).arg(d.dataPort);

  StartAlarmRecording(channel->GetGlobalID(), 5);
  const QString alarmFile = folder + "TavmoFile/REAL/Alarm/Gatehouse/2026_01_05/P_03/23_57_00.asf";
  EXPECT_EQ(device_->GetAlarmRecordState(3), 1);
  EXPECT_EQ(Window(0)->IsLocalRecording(), 1);
  // The start row comes with the device's answer for the record stream, or with the first frame
  // when that comes first, and then the adapter's report follows it at once.
  ASSERT_TRUE(WaitUntil([&] { return !logged.empty(); }, kWaitMs));
  EXPECT_EQ(logged.first(), text(60104) + " " + device + ": " + alarmFile);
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
  EXPECT_EQ(logged.last(), text(60114) + " " + device + ": " + alarmFile + " (" +
                               RecordStopText(RecordStop::AlarmEnd) + ")");
  EXPECT_EQ(RecordFilesBelow(folder + "TavmoFile/REAL/Alarm/").size(), 1);

  RECORD_CONFIG full = TDiskServer::Instance().GetRecordOptions();
  full.ResSize = 1 << 30; // MB: more than any disk has
  TDiskServer::Instance().OnRecordOptionsChanged(full, 0);
  LiveViewContext().SetLocalRecording(channel, 1);
  EXPECT_EQ(device_->IsRecording(3), 0);
  EXPECT_EQ(logged.last(), text(60103) + " " + text(40005) +
                               QString(" Gatehouse (%1_%2)").arg(d.address).arg(d.dataPort));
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
  ASSERT_TRUE(WaitUntil([&] { return Sends(4); }, kWaitMs));
  LiveViewContext().SetLocalRecording(channel, 1);
  ASSERT_TRUE(NewestFileHolds(1, 5));

  const QString other = home.path("rec2/");
  ASSERT_TRUE(MoveRecordingsTo(other));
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

// An operator's stop and a new start a second later: the new file begins with frames from its own
// start, not with the ones sent while nothing recorded.
TEST_F(LocalRecordingTest, ARecordingStartedAgainBeginsWithItsOwnFrames) {
  ASSERT_TRUE(ShowInRecordFolder(4)); // unscheduled
  CIDevice* channel = device_->GetSubChannel(3);
  LiveViewContext().SetLocalRecording(channel, 1);
  ASSERT_TRUE(NewestFileHolds(1, 5, "/P_04/"));
  LiveViewContext().SetLocalRecording(channel, 0);
  // Frames that nothing records, counted where the device makes them (a loaded machine makes
  // fewer than 25 a second).
  const std::uint32_t last =
      MarksOf(RecordFilesBelow(folder).filter("/P_04/").value(0)).back().frame;
  const std::pair<int, int> stream{4, CIDevice::GetRecStreamMode() == STREAM_SUB ? 1 : 0};
  ASSERT_TRUE(WaitUntil([&] { return sim->Device(0)->Stats().videoSequences[stream] >= last + 13; },
                        kWaitMs));
  LiveViewContext().SetLocalRecording(channel, 1);
  ASSERT_TRUE(NewestFileHolds(2, 5, "/P_04/"));
  LiveViewContext().SetLocalRecording(channel, 0);
  const QStringList files = RecordFilesBelow(folder).filter("/P_04/");
  const std::vector<Mark> stopped = MarksOf(files[0]), again = MarksOf(files[1]);
  // At least 12 were sent between the stop and the start.
  EXPECT_GT(again.front().frame, stopped.back().frame + 10)
      << stopped.back().frame << " then " << again.front().frame;
}

namespace {

// The entries of the operation log's recording kind that begin with the operation texts, and the
// pop-ups, while the object lives.
struct RecordEntries {
  QStringList logged, shown;
  decltype(TreeContext().WriteLog) write = TreeContext().WriteLog;
  decltype(TreeContext().ShowInfo) show = TreeContext().ShowInfo;
  explicit RecordEntries(QString prefix) {
    TreeContext().WriteLog = [this, prefix](const QString& detail, int type, int subType) {
      if (type == 6 && subType == 60002 && detail.startsWith(prefix))
        logged << detail;
      write(detail, type, subType);
    };
    TreeContext().ShowInfo = [this, prefix](const QString& text, const QString&) {
      if (text.startsWith(prefix))
        shown << text;
    };
  }
  ~RecordEntries() {
    TreeContext().WriteLog = write;
    TreeContext().ShowInfo = show;
  }
};

// What the channel's device says of its recording and its stream, for a start never told.
std::string RecordingState(CIDevice* channel) {
  CIDevice* parent = channel->GetParentDevice();
  const long number = NumberOf(channel);
  return QString(" (recording %1, state %2, playing %3, connected %4, window %5, file \"%6\")")
      .arg(parent->IsRecording(number))
      .arg(int(parent->GetRecordState(number)))
      .arg(parent->IsPlaying(number))
      .arg(int(parent->GetConnectState(number)))
      .arg(channel->GetWndIndex())
      .arg(parent->GetRecordPath(number))
      .toStdString();
}

QString OpText(int code) {
  QString t;
  COperationTable::Global().GetText(code, t);
  return t;
}

// The record files of a channel folder ("P_03") of the day the recording tests record on.
QStringList ChannelFiles(const QString& folder, const char* channel) {
  return RecordFilesBelow(folder + "TavmoFile/REAL/Normal/Gatehouse/2026_01_05/" + channel);
}

// The record files below the folder with their frame counts, one a line.
QString Listing(const QString& folder) {
  QString out;
  for (const QString& file : RecordFilesBelow(folder))
    out += QString("%1: %2 frames\n").arg(file).arg(MarksOf(file).size());
  return out;
}

// Every record file below the folder reads whole to its last frame and holds one at least.
void ExpectEveryFileWhole(const QString& folder) {
  for (const QString& file : RecordFilesBelow(folder)) {
    RecordFileReader reader;
    QString error;
    ASSERT_TRUE(reader.Open(file, &error)) << file.toStdString();
    bool key = false;
    size_t frames = 0;
    while (reader.Next(nullptr, &key, &error))
      ++frames;
    EXPECT_TRUE(error.isEmpty()) << file.toStdString() << ": " << error.toStdString();
    EXPECT_GT(frames, 0u) << file.toStdString();
  }
}

// A tmpfs of 64 MB as the only recording disk, with no reserve and the disk-full policy.
std::unique_ptr<ScopedMount> SmallRecordingDisk(const QString& folder, int policy) {
  auto disk = std::make_unique<ScopedMount>(ScopedMount::Tmpfs, folder, 64 << 20);
  RECORD_CONFIG options;
  options.Disk[0] = folder;
  options.ResSize = 0;
  options.ProcDiskFull = policy;
  TDiskServer::Instance().OnRecordOptionsChanged(options, 0);
  return disk;
}

// The session's short timings, so that a drop of 3 s stands for a minute without the device.
class DropRecordingTest : public LocalRecordingTest {
protected:
  DropRecordingTest() { startAt = QDateTime(QDate(2026, 1, 5), QTime(8, 0)); }
  DevsimOptions Timings() const override { return ShortTimings(); }
};

} // namespace

// With no disk that has room, the schedule tries every 2 s; the entry saying so is written as
// often as the disk-full alarm passes (once in 10 s), not at every try, and its notice once.
TEST_F(LocalRecordingTest, WithNoRoomTheScheduleRetriesWithoutFloodingTheLog) {
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  UseRecordFolder();
  RECORD_CONFIG full = TDiskServer::Instance().GetRecordOptions();
  full.ResSize = 1 << 30; // MB: more than any disk has
  TDiskServer::Instance().OnRecordOptionsChanged(full, 0);
  CIDevice* channel = device_->GetSubChannel(0); // scheduled all day
  ASSERT_TRUE(Window(0)->OpenChannel(channel));
  ASSERT_TRUE(WaitUntil([&] { return Sends(1); }, kWaitMs));
  RecordEntries entries(OpText(60103)); // "... Disk full Gatehouse (...)", and its pop-up
  for (int i = 0; i < 30; ++i) {
    // The schedule tries only while the channel sends, which on a busy machine can stop for a
    // moment after the channel first showed.
    ASSERT_TRUE(WaitUntil([&] { return Sends(1); }, kWaitMs)) << i;
    clock->Advance(2000);
  }
  EXPECT_EQ(device_->IsRecording(1), 0);
  EXPECT_GE(entries.logged.size(), 6);
  EXPECT_LE(entries.logged.size(), 7) << "a minute of tries";
  ASSERT_FALSE(entries.logged.isEmpty());
  EXPECT_EQ(entries.shown, entries.logged.mid(0, 1))
      << "the pop-up says why, as the log does, once for the disk";
}

// A recording disk that fills up during a recording: both recordings stop, each file with its
// row, the window marks go off, the operator reads it once for the disk; once there is room
// again both go on by themselves in new files within one disk check.
TEST_F(LocalRecordingTest, AFullDiskStopsRecordingOnceAndItGoesOnWhenThereIsRoom) {
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  folder = home.path("tmpfs/");
  const auto tmpfs = SmallRecordingDisk(folder, 0);
  if (!tmpfs->ok())
    GTEST_SKIP() << "a size-limited tmpfs needs root";
  CIDevice* channels[] = {device_->GetSubChannel(2), device_->GetSubChannel(3)}; // unscheduled
  for (int i : {0, 1}) {
    ASSERT_TRUE(Window(i)->OpenChannel(channels[i]));
    ASSERT_TRUE(WaitUntil([&] { return device_->IsPlaying(3 + i) == 1; }, kWaitMs));
  }
  RecordEntries stopped(OpText(60113) + " ");
  for (CIDevice* channel : channels)
    LiveViewContext().SetLocalRecording(channel, 1);
  // Each channel has at least files files, the newest of at least 3 frames. A disk-full report of
  // the disk thread from before the room came back may stop them once more: the schedule's timer
  // starts them again, in a file of their own.
  const auto eachGrows = [&](int files) {
    return WaitUntil(
        [&] {
          if (!device_->IsRecording(3) || !device_->IsRecording(4))
            clock->Advance(2000);
          for (const char* ch : {"P_03", "P_04"}) {
            const QStringList of = ChannelFiles(folder, ch);
            if (of.size() < files || MarksOf(of.last()).size() < 3)
              return false;
          }
          return true;
        },
        kWaitMs);
  };
  ASSERT_TRUE(eachGrows(1));

  FillDisk(folder);
  ASSERT_TRUE(
      WaitUntil([&] { return !device_->IsRecording(3) && !device_->IsRecording(4); }, kWaitMs));
  EXPECT_EQ(Window(0)->IsLocalRecording(), 0);
  EXPECT_EQ(Window(1)->IsLocalRecording(), 0);
  ASSERT_TRUE(WaitUntil([&] { return stopped.logged.size() >= 2; }, kWaitMs));
  WaitUntil([] { return false; }, 300); // a late extra, if any
  EXPECT_EQ(stopped.logged.size(), 2) << stopped.logged.join('\n').toStdString();
  for (const QString& row : stopped.logged)
    EXPECT_TRUE(row.endsWith(".asf (" + OpText(40005) + ")")) << row.toStdString();
  EXPECT_EQ(stopped.shown.size(), 1) << "one notice for the disk";
  clock->Advance(10000);
  EXPECT_EQ(device_->IsRecording(3), 0) << "still full";

  ASSERT_TRUE(QFile::remove(folder + "filler"));
  clock->Advance(10000); // within one disk check
  EXPECT_EQ(device_->IsRecording(3), 1);
  EXPECT_EQ(device_->IsRecording(4), 1);
  EXPECT_EQ(Window(0)->IsLocalRecording(), 1);
  ASSERT_TRUE(eachGrows(2)) << Listing(folder).toStdString();
  for (CIDevice* channel : channels)
    LiveViewContext().SetLocalRecording(channel, 0);
}

// The disk thread's report of a full disk may stop the recordings before the adapter's report of
// the write that failed comes: the stop finds no file to name (the adapter dropped it), and the
// later report ends that file with its row, once.
TEST_F(LocalRecordingTest, AStopBeforeTheWriteErrorsReportStillEndsTheFileWithItsRow) {
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  folder = home.path("tmpfs/");
  const auto tmpfs = SmallRecordingDisk(folder, 0);
  if (!tmpfs->ok())
    GTEST_SKIP() << "a size-limited tmpfs needs root";
  CIDevice* channel = device_->GetSubChannel(3); // unscheduled
  ASSERT_TRUE(Window(1)->OpenChannel(channel));
  ASSERT_TRUE(WaitUntil([&] { return Sends(4); }, kWaitMs));
  LiveViewContext().SetLocalRecording(channel, 1);
  ASSERT_TRUE(WaitUntil([&] { return MarksOf(device_->GetRecordPath(4)).size() >= 3; }, kWaitMs));
  const QString file = device_->GetRecordPath(4);
  RecordEntries stopped(OpText(60113) + " ");

  FillDisk(folder);
  // No event is handled meanwhile: the report of the failed write waits in the queue.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!device_->GetRecordPath(4).isEmpty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(device_->GetRecordPath(4).isEmpty()) << "the adapter dropped the file";
  SuspendRecording(channel, folder, RecordStop::DiskFull); // as the full disk's report does
  EXPECT_TRUE(stopped.logged.filter(file).isEmpty()) << stopped.logged.join('\n').toStdString();
  ASSERT_TRUE(WaitUntil([&] { return !stopped.logged.filter(file).isEmpty(); }, kWaitMs));
  WaitUntil([] { return false; }, 300); // a late extra, if any
  const QStringList rows = stopped.logged.filter(file);
  ASSERT_EQ(rows.size(), 1) << stopped.logged.join('\n').toStdString();
  EXPECT_TRUE(rows[0].endsWith(file + " (" + OpText(40005) + ")")) << rows[0].toStdString();
}

// The record folder moved away under a running recording (by hand): the file ends as a write
// error at its next frame, naming its file, told once, and the recording goes on at once in a new
// file in the folder made again, which begins with the frame that could not be written.
TEST_F(LocalRecordingTest, ARecordFolderMovedUnderARecordingGoesOnInANewFileFromTheFailedFrame) {
  ASSERT_TRUE(ShowInRecordFolder(4)); // unscheduled
  CIDevice* channel = device_->GetSubChannel(3);
  LiveViewContext().SetLocalRecording(channel, 1);
  ASSERT_TRUE(NewestFileHolds(1, 3));
  const QString lost = device_->GetRecordPath(4);
  const QString moved = QString(lost).replace(folder + "TavmoFile/", folder + "moved/");
  RecordEntries stopped(OpText(60113) + " ");

  ASSERT_TRUE(QDir().rename(folder + "TavmoFile", folder + "moved"));
  NotePlantedRecordFile(folder + "moved");
  ASSERT_TRUE(WaitUntil([&] { return !stopped.logged.isEmpty(); }, kWaitMs));
  ASSERT_EQ(stopped.logged.size(), 1);
  EXPECT_TRUE(stopped.logged[0].endsWith(lost + " (" + OpText(60118) + ")"))
      << stopped.logged[0].toStdString();
  EXPECT_EQ(stopped.shown.size(), 1);

  // In the folder made again; the name is free there again, and the frame clock stands still.
  QString next;
  ASSERT_TRUE(WaitUntil(
      [&] {
        next = device_->GetRecordPath(4);
        return next.startsWith(folder + "TavmoFile/") && MarksOf(next).size() >= 3;
      },
      kWaitMs))
      << "a new file in the folder made again";
  EXPECT_EQ(device_->IsRecording(4), 1);
  EXPECT_EQ(Window(0)->IsLocalRecording(), 1);
  const std::vector<Mark> was = MarksOf(moved), is = MarksOf(next);
  ASSERT_FALSE(was.empty() || is.empty());
  EXPECT_EQ(is.front().frame, was.back().frame + 1) << "no frame lost between the files";
  LiveViewContext().SetLocalRecording(channel, 0);
}

// The disk check's move takes a running alarm recording along at once, not at its next failed
// write: its next file on the new disk begins with the frame after the old file's last and goes
// on for the rest of its minute; the old file's row names the move, and the move is the notice.
TEST_F(LocalRecordingTest, ADiskChangeMovesARunningAlarmRecordingForTheRestOfItsTime) {
  ASSERT_TRUE(ShowInRecordFolder(4)); // unscheduled
  CIDevice* channel = device_->GetSubChannel(3);
  RecordEntries entries("Alarm recording");
  const auto alarmsOn = [](const QString& disk) {
    return RecordFilesBelow(disk + "TavmoFile/REAL/Alarm/").filter("/P_04/");
  };
  StartAlarmRecording(channel->GetGlobalID(), 60);
  ASSERT_TRUE(WaitUntil(
      [&] { return alarmsOn(folder).size() == 1 && MarksOf(alarmsOn(folder)[0]).size() >= 3; },
      kWaitMs));
  // Its start is told when the device's answer reaches the main window, which may come after
  // frames reached the file.
  ASSERT_TRUE(
      WaitUntil([&] { return entries.shown.filter(alarmsOn(folder)[0]).size() == 1; }, kWaitMs));
  clock->Advance(20000); // a third of the minute gone
  ASSERT_EQ(device_->GetAlarmRecordState(4), 1);
  const std::uint64_t dropped = AdapterEngine(device_)->Session().DroppedVideoFrames();

  const QString other = home.path("rec2/");
  const qsizetype shown = entries.shown.size();
  ASSERT_TRUE(MoveRecordingsTo(other));
  ASSERT_TRUE(WaitUntil(
      [&] { return alarmsOn(other).size() == 1 && MarksOf(alarmsOn(other)[0]).size() >= 3; },
      kWaitMs))
      << entries.logged.join('\n').toStdString();
  const QString old = alarmsOn(folder).value(0), moved = alarmsOn(other).value(0);
  const std::vector<Mark> cut = MarksOf(old), next = MarksOf(moved);
  ASSERT_FALSE(cut.empty());
  EXPECT_GT(next.front().frame, cut.back().frame);
  EXPECT_LE(next.front().frame - cut.back().frame - 1,
            AdapterEngine(device_)->Session().DroppedVideoFrames() - dropped)
      << "no frame lost at the move";
  const QStringList ended = entries.logged.filter(OpText(60114));
  ASSERT_EQ(ended.size(), 1) << entries.logged.join('\n').toStdString();
  EXPECT_TRUE(ended[0].endsWith(old + " (" + RecordStopText(RecordStop::DiskMove) + ")"))
      << ended[0].toStdString();
  EXPECT_EQ(entries.logged.filter(": " + moved).size(), 1) << "its start row";
  EXPECT_EQ(entries.shown.mid(shown), QStringList()) << "the move is the notice";

  clock->Advance(38000); // 58 s of the minute
  EXPECT_EQ(device_->GetAlarmRecordState(4), 1) << "the rest of its time";
  clock->Advance(3000);
  EXPECT_EQ(device_->GetAlarmRecordState(4), 0);
  const QStringList rows = entries.logged.filter(OpText(60114));
  ASSERT_EQ(rows.size(), 2) << entries.logged.join('\n').toStdString();
  EXPECT_TRUE(rows[1].contains(": " + moved + " (")) << rows[1].toStdString();
  EXPECT_EQ(alarmsOn(folder).size() + alarmsOn(other).size(), 2);
}

// Sessions of the test's own to the device whose first frame blocks their callback until the
// object goes: they hold the process's session dispatchers, so every other session falls behind.
class DispatchersHeld {
public:
  explicit DispatchersHeld(const DeviceConfig& device) {
    for (int i = 0; i < 8; ++i) { // the most dispatchers a process has
      auto session = std::make_unique<DevsimSession>();
      DevsimSession::Callbacks blocked;
      blocked.video = [this, entered = false](const devsim::VideoFrame&) mutable {
        if (!std::exchange(entered, true))
          ++holding_;
        while (!release_)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      };
      session->SetCallbacks(blocked);
      ok_ = ok_ &&
            session->Login(device.address, std::uint16_t(device.dataPort), device.user,
                           device.password) &&
            session->OpenStream(1, devsim::StreamKind::Sub);
      sessions_.push_back(std::move(session));
    }
  }
  ~DispatchersHeld() {
    release_ = true;
    for (auto& session : sessions_)
      session->Logout();
  }
  bool Ok() const { return ok_; }
  // Whether every dispatcher is held now: nothing else is delivered until the release.
  bool Holding() const { return holding_ >= DevsimSession::DispatcherThreads(); }

private:
  std::atomic<bool> release_{false};
  std::atomic<int> holding_{0};
  bool ok_ = true;
  std::vector<std::unique_ptr<DevsimSession>> sessions_;
};

// The record stream's bound of bytes made as small as it goes: frames waiting behind a client
// that fell behind are lost at once.
class RecordStreamBoundTest : public LocalRecordingTest {
protected:
  DevsimOptions Timings() const override {
    DevsimOptions options;
    options.maxQueuedVideoBytes = 1;
    return options;
  }
};

// Recorded frames the client had to give up are said in one row naming the file that lacks
// them, after the file's start row, with one notice, however often the client falls behind; the
// recording goes on. A loss before the file's first frame is the file's too.
TEST_F(RecordStreamBoundTest, RecordedFramesGivenUpAreToldOnceInARowNamingTheFile) {
  int reports = 0;
  app.frame->afterMessage = [&reports, seen = app.frame->afterMessage](UINT message, WPARAM wParam,
                                                                       LPARAM lParam) {
    reports += message == WM_RECORD_FRAMES_LOST;
    seen(message, wParam, lParam);
  };
  ASSERT_TRUE(ShowInRecordFolder(4)); // unscheduled
  CIDevice* channel = device_->GetSubChannel(3);
  DevsimSession& session = AdapterEngine(device_)->Session();
  // Falls behind until recorded frames are dropped and the device has said so; meanwhile runs
  // once nothing reaches the client.
  const auto fallBehind = [&](const std::function<void()>& meanwhile) {
    const std::uint64_t dropped = session.DroppedRecordedFrames();
    const int reported = reports;
    {
      DispatchersHeld held(sim->Device(0)->Config());
      ASSERT_TRUE(held.Ok());
      ASSERT_TRUE(WaitUntil([&] { return held.Holding(); }, kWaitMs));
      meanwhile();
      ASSERT_TRUE(WaitUntil([&] { return session.DroppedRecordedFrames() > dropped; }, kWaitMs));
    }
    ASSERT_TRUE(WaitUntil([&] { return reports > reported; }, kWaitMs)) << "the loss reported";
  };
  const auto record = [&] { LiveViewContext().SetLocalRecording(channel, 1); };

  // The device's first loss first: a loss told is not told again until a recording begins.
  for (const bool beforeFirstFrame : {true, false}) {
    SCOPED_TRACE(beforeFirstFrame ? "lost before the first frame" : "lost while recording");
    const int files = beforeFirstFrame ? 1 : 2;
    RecordEntries rows(QString{});
    if (beforeFirstFrame)
      ASSERT_NO_FATAL_FAILURE(fallBehind(record));
    else
      record();
    ASSERT_TRUE(NewestFileHolds(files, 3));
    const QString file = device_->GetRecordPath(4);
    ASSERT_NO_FATAL_FAILURE(fallBehind([] {}));
    ASSERT_NO_FATAL_FAILURE(fallBehind([] {}));

    const QStringList lost = rows.logged.filter(
        QRegularExpression('^' + QRegularExpression::escape(OpText(60119) + ' ')));
    ASSERT_EQ(lost.size(), 1) << rows.logged.join('\n').toStdString();
    EXPECT_EQ(lost[0], DeviceEventText(OpText(60119), device_, file));
    EXPECT_GT(rows.logged.indexOf(lost[0]),
              rows.logged.indexOf(DeviceEventText(OpText(60102), device_, file)))
        << rows.logged.join('\n').toStdString();
    EXPECT_EQ(rows.shown.filter(lost[0]), QStringList{lost[0]});
    EXPECT_EQ(device_->GetRecordPath(4), file) << "the recording goes on in its file";
    EXPECT_EQ(device_->IsRecording(4), 1);
    LiveViewContext().SetLocalRecording(channel, 0);
  }
}

// A recording channel whose device is away for a minute comes back with it: its window plays
// again and its recording goes on in a new file that grows; no file starts while it is away.
TEST_F(DropRecordingTest, ARecordingChannelComesBackWithItsDeviceInANewFile) {
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  UseRecordFolder();
  RECORD_CONFIG options = TDiskServer::Instance().GetRecordOptions();
  options.SwitchTime = 30;
  TDiskServer::Instance().OnRecordOptionsChanged(options, 0);
  CIDevice* channel = device_->GetSubChannel(3); // unscheduled
  ASSERT_TRUE(Window(0)->OpenChannel(channel));
  ASSERT_TRUE(WaitUntil([&] { return Sends(4); }, kWaitMs));
  LiveViewContext().SetLocalRecording(channel, 1);
  ASSERT_TRUE(NewestFileHolds(1, 5));

  sim->Device(0)->DropLinks(3000);
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOffline; }, kWaitMs));
  EXPECT_EQ(device_->IsRecording(4), 0);
  EXPECT_EQ(Window(0)->IsLocalRecording(), 0);
  EXPECT_TRUE(IsRecordingSuspended(channel->GetGlobalID()));
  for (int i = 0; i < 10; ++i)
    clock->Advance(2000);
  EXPECT_EQ(RecordFilesBelow(folder).size(), 1) << "no file while the device is away";

  ASSERT_TRUE(WaitUntil(
      [&] {
        if (Image() == kImageDeviceOnline && device_->IsPlaying(4))
          clock->Advance(2000); // the schedule timer, which takes the waiting recordings too
        return Window(0)->IsPlaying() && device_->IsRecording(4) == 1;
      },
      kWaitMs))
      << "image " << Image() << " playing " << device_->IsPlaying(4);
  EXPECT_EQ(Window(0)->ShownChannel(), channel);
  EXPECT_EQ(Window(0)->IsLocalRecording(), 1);
  ASSERT_TRUE(WaitUntil(
      [&] {
        const QStringList files = ChannelFiles(folder, "P_04");
        return files.size() == 2 && MarksOf(files[1]).size() >= 5;
      },
      kWaitMs))
      << Listing(folder).toStdString();
  LiveViewContext().SetLocalRecording(channel, 0);
}

// Two recording channels through a short outage (the session reconnects) and a long one (the
// link is lost and the login thread brings the device back): while the device is away nothing
// claims a recording started, each file has its stop row and the operator reads the stop once,
// and once it is back each channel goes on in a new file, which the log names and the operator
// is told of once; every file reads whole.
TEST_F(DropRecordingTest, AnOutageStartsNoRecordingAndEachChannelGoesOnOnceBack) {
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  UseRecordFolder();
  RECORD_CONFIG options = TDiskServer::Instance().GetRecordOptions();
  options.SwitchTime = 30; // no cut while the test waits
  TDiskServer::Instance().OnRecordOptionsChanged(options, 0);
  CIDevice* channels[] = {device_->GetSubChannel(2), device_->GetSubChannel(3)}; // unscheduled
  const auto of = [](const QStringList& texts, int code) {
    return texts.filter(QRegularExpression("^" + OpText(code) + "\\b"));
  };
  RecordEntries first("Recording");
  for (int i : {0, 1}) {
    ASSERT_TRUE(Window(i)->OpenChannel(channels[i]));
    ASSERT_TRUE(WaitUntil([&] { return device_->IsPlaying(3 + i) == 1; }, kWaitMs));
    LiveViewContext().SetLocalRecording(channels[i], 1);
  }
  const auto recording = [&] {
    return device_->IsRecording(3) == 1 && device_->IsRecording(4) == 1;
  };
  // Each channel's files, the newest of at least 3 frames.
  const auto eachHolds = [&](int files) {
    return WaitUntil(
        [&] {
          for (const char* ch : {"P_03", "P_04"}) {
            const QStringList of = ChannelFiles(folder, ch);
            if (of.size() != files || MarksOf(of.last()).size() < 3)
              return false;
          }
          return true;
        },
        kWaitMs);
  };
  // A file gets its frames before the user-interface thread hears of them and writes its row.
  ASSERT_TRUE(eachHolds(1));
  ASSERT_TRUE(WaitUntil([&] { return of(first.logged, 60101).size() == 2; }, kWaitMs));
  clock->Advance(2000); // the schedule's own channels start before the outage

  const auto outage = [&](bool lost, int files) {
    RecordEntries entries("Recording");
    sim->Device(0)->DropLinks(0);
    ASSERT_TRUE(WaitUntil(
        [&] {
          return lost ? Image() == kImageDeviceOffline
                      : Window(0)->State() == 3 && Window(1)->State() == 3;
        },
        kWaitMs));
    for (int i = 0; i < 10; ++i)
      clock->Advance(2000); // the schedule timer keeps asking while the device is away
    EXPECT_EQ(device_->IsRecording(3), 0);
    EXPECT_EQ(Window(0)->IsLocalRecording(), 0);
    EXPECT_EQ(Window(1)->IsLocalRecording(), 0);
    EXPECT_TRUE(of(entries.logged, 60101).isEmpty())
        << of(entries.logged, 60101).join('\n').toStdString();
    EXPECT_TRUE(of(entries.shown, 60101).isEmpty());
    EXPECT_TRUE(of(entries.logged, 60103).isEmpty()) << "no start is tried while it cannot send";
    EXPECT_TRUE(of(entries.shown, 60103).isEmpty());
    // A row for each file; the schedule's own channels may record too.
    for (const char* channel : {"/P_03/", "/P_04/"})
      EXPECT_EQ(of(entries.logged, 60113).filter(channel).size(), 1)
          << of(entries.logged, 60113).join('\n').toStdString();
    EXPECT_EQ(of(entries.shown, 60113).size(), 1) << "one notice for the device";
    for (const QString& row : of(entries.logged, 60113))
      EXPECT_TRUE(row.endsWith(".asf (" + OpText(60112) + ")")) << "the file and the reason";

    sim->Device(0)->Restore();
    ASSERT_TRUE(WaitUntil(
        [&] {
          if (Image() == kImageDeviceOnline && device_->IsPlaying(3) && device_->IsPlaying(4))
            clock->Advance(2000);
          return recording();
        },
        kWaitMs))
        << "image " << Image() << " state " << Window(0)->State();
    EXPECT_EQ(Window(0)->IsLocalRecording(), 1);
    EXPECT_EQ(Window(1)->IsLocalRecording(), 1);
    ASSERT_TRUE(eachHolds(files)) << Listing(folder).toStdString();
    WaitUntil([&] { return of(entries.logged, 60101).size() >= 2; }, kWaitMs);
    EXPECT_EQ(of(entries.logged, 60101).size(), 2)
        << of(entries.logged, 60101).join('\n').toStdString();
    EXPECT_EQ(of(entries.shown, 60101).size(), 1) << "the device back is one cause: told once";
  };
  outage(false, 2);
  outage(true, 3);
  for (CIDevice* channel : channels)
    LiveViewContext().SetLocalRecording(channel, 0);
  ExpectEveryFileWhole(folder);
}

// Channels that record by their schedule through a device away for 10 and for 30 s: the schedule
// asks every 2 s, yet no start is tried while the device cannot send; each file has its stop row,
// the outage one notice, and once back each channel one start.
TEST_F(DropRecordingTest, AScheduleTriesNoStartWhileItsDeviceIsAway) {
  ASSERT_TRUE(ShowInRecordFolder(1));
  ASSERT_TRUE(Window(1)->OpenChannel(device_->GetSubChannel(1)));
  ASSERT_TRUE(WaitUntil([&] { return Sends(2); }, kWaitMs));
  const auto recording = [&] {
    return device_->IsRecording(1) == 1 && device_->IsRecording(2) == 1;
  };
  ASSERT_TRUE(WaitUntil(
      [&] {
        clock->Advance(2000);
        return recording();
      },
      kWaitMs));
  RecordEntries began(OpText(60102)); // the adapter's report of each file
  qsizetype files = 2;
  for (const int seconds : {10, 30}) {
    SCOPED_TRACE(seconds);
    ASSERT_TRUE(WaitUntil([&] { return began.logged.size() == files; }, kWaitMs));
    files += 2;
    RecordEntries entries("");
    const auto of = [](const QStringList& texts, int code) {
      return texts.filter(QRegularExpression("^" + OpText(code) + "\\b")).size();
    };
    sim->Device(0)->DropLinks(0);
    ASSERT_TRUE(
        WaitUntil([&] { return Window(0)->State() == 3 && Window(1)->State() == 3; }, kWaitMs));
    for (int i = 0; i < seconds / 2; ++i)
      clock->Advance(2000);
    EXPECT_EQ(of(entries.logged, 60103) + of(entries.shown, 60103), 0)
        << entries.logged.join('\n').toStdString();
    EXPECT_EQ(of(entries.logged, 60101) + of(entries.shown, 60101), 0);
    EXPECT_EQ(of(entries.logged, 60113), 2) << entries.logged.join('\n').toStdString();
    EXPECT_EQ(of(entries.shown, 60113), 1);
    sim->Device(0)->Restore();
    ASSERT_TRUE(WaitUntil(
        [&] {
          if (device_->IsPlaying(1) && device_->IsPlaying(2))
            clock->Advance(2000);
          return recording();
        },
        kWaitMs));
    // The stream is open before the user-interface thread hears of it and writes the row.
    WaitUntil([&] { return of(entries.logged, 60101) >= 2; }, kWaitMs);
    EXPECT_EQ(of(entries.logged, 60101), 2) << entries.logged.join('\n').toStdString();
    EXPECT_EQ(of(entries.shown, 60101), 2);
    EXPECT_EQ(of(entries.logged, 60103), 0);
  }
}

// An alarm recording cut by a full disk: its file's row names it and the full disk, and its
// window's mark goes off; once there is room it goes on as an alarm recording for the rest of
// its duration in a new file, which ends with its own row. It never becomes a normal recording.
TEST_F(LocalRecordingTest, AnAlarmRecordingCutByAFullDiskIsReportedAndGoesOnAsOne) {
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  folder = home.path("tmpfs/");
  const auto tmpfs = SmallRecordingDisk(folder, 0);
  if (!tmpfs->ok())
    GTEST_SKIP() << "a size-limited tmpfs needs root";
  CIDevice* channel = device_->GetSubChannel(2); // unscheduled
  ASSERT_TRUE(Window(0)->OpenChannel(channel));
  ASSERT_TRUE(WaitUntil([&] { return Sends(3); }, kWaitMs));
  RecordEntries entries("Alarm recording");
  const QString alarms = folder + "TavmoFile/REAL/Alarm/";
  StartAlarmRecording(channel->GetGlobalID(), 60);
  ASSERT_TRUE(WaitUntil(
      [&] {
        return RecordFilesBelow(alarms).size() == 1 &&
               MarksOf(RecordFilesBelow(alarms)[0]).size() >= 3;
      },
      kWaitMs));
  const QString cut = RecordFilesBelow(alarms)[0];

  FillDisk(folder);
  ASSERT_TRUE(WaitUntil([&] { return device_->GetAlarmRecordState(3) == 0; }, kWaitMs));
  EXPECT_EQ(Window(0)->IsLocalRecording(), 0);
  const QStringList ended = entries.logged.filter(OpText(60114));
  ASSERT_EQ(ended.size(), 1) << entries.logged.join('\n').toStdString();
  EXPECT_TRUE(ended[0].endsWith(cut + " (" + OpText(40005) + ")")) << ended[0].toStdString();

  ASSERT_TRUE(QFile::remove(folder + "filler"));
  clock->Advance(10000); // within one disk check
  EXPECT_EQ(device_->GetAlarmRecordState(3), 1);
  EXPECT_EQ(device_->IsRecording(3), 0) << "no normal recording";
  EXPECT_EQ(Window(0)->IsLocalRecording(), 1);
  ASSERT_TRUE(WaitUntil(
      [&] {
        return RecordFilesBelow(alarms).size() == 2 &&
               MarksOf(RecordFilesBelow(alarms)[1]).size() >= 3;
      },
      kWaitMs));
  const QString resumed = RecordFilesBelow(alarms)[1];
  clock->Advance(50000); // the minute has passed
  EXPECT_EQ(device_->GetAlarmRecordState(3), 0);
  EXPECT_EQ(Window(0)->IsLocalRecording(), 0);
  ASSERT_EQ(entries.logged.filter(OpText(60114)).size(), 2)
      << entries.logged.join('\n').toStdString();
  EXPECT_TRUE(entries.logged.filter(OpText(60114))[1].contains(": " + resumed + " ("));
  clock->Advance(20000);
  EXPECT_EQ(device_->IsRecording(3), 0);
  EXPECT_TRUE(ChannelFiles(folder, "P_03").isEmpty()) << Listing(folder).toStdString();
}

// An alarm recording whose write finds its disk full goes on at once on a disk that can take it,
// for the rest of its time, without waiting for a retry and without losing a frame: the new file
// begins with the frame the full disk refused. The cut file's row names the full disk (or the
// disk check's move, when the check found the disk short before the write did), the new file has
// its start row, and neither is a notice.
TEST_F(LocalRecordingTest, AnAlarmRecordingOnAFullDiskGoesOnAtOnceOnAnotherDisk) {
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  const QString a = home.path("a/"), b = home.path("b/");
  const auto small = std::make_unique<ScopedMount>(ScopedMount::Tmpfs, a, 64 << 20);
  const auto large = std::make_unique<ScopedMount>(ScopedMount::Tmpfs, b, 3000ll << 20);
  if (!small->ok() || !large->ok())
    GTEST_SKIP() << "a size-limited tmpfs needs root";
  RECORD_CONFIG options;
  options.ResSize = 16;
  options.Disk[0] = a;
  TDiskServer::Instance().OnRecordOptionsChanged(options, 0);
  options.Disk[1] = b;
  TDiskServer::Instance().OnRecordOptionsChanged(options, 1);
  CIDevice* channel = device_->GetSubChannel(3); // unscheduled
  ASSERT_TRUE(Window(1)->OpenChannel(channel));
  ASSERT_TRUE(WaitUntil([&] { return Sends(4); }, kWaitMs));
  RecordEntries entries("Alarm recording");
  const auto alarmsOn = [](const QString& disk) {
    return RecordFilesBelow(disk + "TavmoFile/REAL/Alarm/").filter("/P_04/");
  };
  StartAlarmRecording(channel->GetGlobalID(), 60);
  ASSERT_TRUE(WaitUntil(
      [&] { return alarmsOn(a).size() == 1 && MarksOf(alarmsOn(a)[0]).size() >= 3; }, kWaitMs));
  const qsizetype shown = entries.shown.size();
  const std::uint64_t dropped = AdapterEngine(device_)->Session().DroppedVideoFrames();

  FillDisk(a);
  ASSERT_TRUE(WaitUntil(
      [&] { return alarmsOn(b).size() == 1 && MarksOf(alarmsOn(b)[0]).size() >= 3; }, kWaitMs))
      << entries.logged.join('\n').toStdString();
  const std::vector<Mark> cut = MarksOf(alarmsOn(a)[0]), next = MarksOf(alarmsOn(b)[0]);
  ASSERT_FALSE(cut.empty());
  EXPECT_GT(next.front().frame, cut.back().frame);
  EXPECT_LE(next.front().frame - cut.back().frame - 1,
            AdapterEngine(device_)->Session().DroppedVideoFrames() - dropped)
      << "the frames of the round trip to the other disk";
  EXPECT_EQ(device_->GetAlarmRecordState(4), 1);
  const QStringList ended = entries.logged.filter(OpText(60114));
  ASSERT_EQ(ended.size(), 1) << entries.logged.join('\n').toStdString();
  EXPECT_TRUE(ended[0].endsWith(alarmsOn(a)[0] + " (" + OpText(40005) + ")") ||
              ended[0].endsWith(alarmsOn(a)[0] + " (" + RecordStopText(RecordStop::DiskMove) + ")"))
      << ended[0].toStdString();
  EXPECT_EQ(entries.logged.filter(": " + alarmsOn(b)[0]).size(), 1) << "its start row";
  EXPECT_EQ(entries.shown.mid(shown), QStringList()) << "the move is the notice";
  clock->Advance(61000); // the minute is over
  EXPECT_EQ(device_->GetAlarmRecordState(4), 0);
  EXPECT_EQ(entries.logged.filter(OpText(60114)).size(), 2);
}

// An alarm recording across a link loss goes on as an alarm recording once the device is back,
// and ends with its duration: the channel, which recorded only by alarm, records nothing more.
// Each of its two files has its row: the cut one at the loss, the other at the end.
TEST_F(DropRecordingTest, AnAlarmRecordingAcrossALinkLossStaysOneAndEnds) {
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  UseRecordFolder();
  CIDevice* channel = device_->GetSubChannel(3); // unscheduled
  ASSERT_TRUE(Window(0)->OpenChannel(channel));
  ASSERT_TRUE(WaitUntil([&] { return Sends(4); }, kWaitMs));
  RecordEntries entries("Alarm recording");
  StartAlarmRecording(channel->GetGlobalID(), 60);
  const QString alarms = folder + "TavmoFile/REAL/Alarm/";
  ASSERT_TRUE(WaitUntil([&] { return RecordFilesBelow(alarms).size() == 1; }, kWaitMs));

  sim->Device(0)->DropLinks(3000);
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOffline; }, kWaitMs));
  EXPECT_EQ(device_->GetAlarmRecordState(4), 0);
  // The window's record mark may go a moment after the tree's icon changes; it has to go.
  EXPECT_TRUE(WaitUntil([&] { return Window(0)->IsLocalRecording() == 0; }, kWaitMs));
  // The schedule's tick asks the restart, which marks the window at once; the clock stands from
  // then on, or the alarm's minute would be over before a slow run's device answers.
  ASSERT_TRUE(WaitUntil(
      [&] {
        if (Image() == kImageDeviceOnline && device_->IsPlaying(4) &&
            Window(0)->IsLocalRecording() == 0)
          clock->Advance(2000);
        return device_->GetAlarmRecordState(4) == 1;
      },
      kWaitMs))
      << "image " << Image() << " playing " << device_->IsPlaying(4);
  EXPECT_EQ(device_->IsRecording(4), 0) << "no normal recording";
  for (int i = 0; i < 30; ++i)
    clock->Advance(2000);
  EXPECT_EQ(device_->GetAlarmRecordState(4), 0) << "its minute is over";
  EXPECT_EQ(device_->IsRecording(4), 0);
  EXPECT_EQ(Window(0)->IsLocalRecording(), 0);
  EXPECT_EQ(entries.logged.filter(OpText(60114)).size(), 2)
      << entries.logged.join('\n').toStdString();
  EXPECT_TRUE(ChannelFiles(folder, "P_04").isEmpty()) << Listing(folder).toStdString();
}

// Under the policy that deletes the oldest day, a start that finds the disk full deletes that
// day and begins at once: no failure is logged.
TEST_F(LocalRecordingTest, WithDeleteOldestAStartOnAFullDiskDeletesTheOldestDayAndBegins) {
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  folder = home.path("tmpfs/");
  const auto tmpfs = SmallRecordingDisk(folder, 1);
  if (!tmpfs->ok())
    GTEST_SKIP() << "a size-limited tmpfs needs root";
  // The disk thread's periodic check would delete the old day of so small a disk before the
  // test fills it.
  TDiskServer& disks = TDiskServer::Instance();
  disks.StopDiskSrvr();
  disks.SetCheckInterval(3600 * 1000);
  ASSERT_EQ(disks.StartDiskSrvr(), 1);
  const QString old = folder + "TavmoFile/REAL/Normal/Gatehouse/2026_01_01/P_03/10_00_00.asf";
  QDir().mkpath(QFileInfo(old).path());
  QFile oldFile(old);
  ASSERT_TRUE(oldFile.open(QIODevice::WriteOnly));
  ASSERT_EQ(oldFile.write(QByteArray(16 << 20, 'r')), 16 << 20);
  oldFile.close();
  CIDevice* channel = device_->GetSubChannel(2); // unscheduled
  ASSERT_TRUE(Window(0)->OpenChannel(channel));
  ASSERT_TRUE(WaitUntil([&] { return Sends(3); }, kWaitMs));
  FillDisk(folder);
  ASSERT_EQ(GetDiskFreeMB(folder), 0);

  RecordEntries failed(OpText(60103) + " ");
  LiveViewContext().SetLocalRecording(channel, 1);
  EXPECT_FALSE(QFileInfo::exists(old)) << "the start deleted the oldest day";
  EXPECT_SOON(device_->IsRecording(3) == 1);
  EXPECT_EQ(Window(0)->IsLocalRecording(), 1);
  ASSERT_TRUE(WaitUntil(
      [&] {
        const QStringList files = ChannelFiles(folder, "P_03");
        return files.size() == 1 && MarksOf(files[0]).size() >= 5;
      },
      kWaitMs));
  EXPECT_TRUE(failed.logged.isEmpty()) << failed.logged.join('\n').toStdString();
  EXPECT_TRUE(failed.shown.isEmpty());
  LiveViewContext().SetLocalRecording(channel, 0);
  disks.StopDiskSrvr();
  disks.SetCheckInterval(10000);
}

// A device folder that cannot be written (a plain file in its place, or made read-only) fails
// every start on every road that starts a recording: the schedule every 2 s, the operator's start,
// a cut, an alarm. The operator reads it once for each folder, not at every try; once a recording
// began there again, the next cause is told again, once.
TEST_F(LocalRecordingTest, AFolderThatCannotBeWrittenIsToldOnceOverEveryRoadThatStarts) {
  enum Obstacle { PlainFile, ReadOnly };
  for (const Obstacle obstacle : {PlainFile, ReadOnly}) {
    SCOPED_TRACE(obstacle == PlainFile ? "plain file" : "read-only");
    ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
    UseRecordFolder();
    folder = home.path(obstacle == PlainFile ? "file/" : "ro/"); // a place of its own each
    QDir().mkpath(folder);
    RECORD_CONFIG options = TDiskServer::Instance().GetRecordOptions();
    options.Disk[0] = folder;
    TDiskServer::Instance().OnRecordOptionsChanged(options, 0);
    const QString normal = folder + "TavmoFile/REAL/Normal/Gatehouse";
    const QString alarm = folder + "TavmoFile/REAL/Alarm/Gatehouse";
    std::vector<std::unique_ptr<ScopedMount>> mounts;
    for (const QString& device : {normal, alarm}) {
      if (obstacle == PlainFile) {
        QDir().mkpath(QFileInfo(device).path());
        QFile plain(device);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
      } else {
        mounts.push_back(std::make_unique<ScopedMount>(ScopedMount::ReadOnly, device));
        if (!mounts.back()->ok())
          GTEST_SKIP() << "a read-only mount needs root";
      }
    }
    CIDevice* scheduled = device_->GetSubChannel(0);
    CIDevice* manual = device_->GetSubChannel(3);
    for (int i : {0, 1}) {
      ASSERT_TRUE(Window(i)->OpenChannel(i == 0 ? scheduled : manual));
      ASSERT_TRUE(WaitUntil([&] { return device_->IsPlaying(i == 0 ? 1 : 4) == 1; }, kWaitMs));
    }
    RecordEntries failed("");
    const auto count = [](const QStringList& texts, int code) {
      return texts.filter(QRegularExpression("^" + OpText(code) + "\\b")).size();
    };
    struct Road {
      const char* name;
      std::function<void()> start;
    };
    const Road roads[] = {
        {"schedule", [&] { clock->Advance(2000); }},
        {"operator", [&] { LiveViewContext().SetLocalRecording(manual, 1); }},
        {"cut", [&] { RestartRecordFile(manual->GetGlobalID(), QByteArray()); }},
        {"alarm", [&] { StartAlarmRecording(manual->GetGlobalID(), 30); }},
    };
    for (const Road& road : roads)
      for (int i = 0; i < 12; ++i) // 24 s of the schedule's tries
        road.start();
    EXPECT_EQ(device_->IsRecording(1) + device_->IsRecording(4), 0);
    EXPECT_EQ(count(failed.logged, 60103), 1) << failed.logged.join('\n').toStdString();
    EXPECT_EQ(count(failed.shown, 60103), 1);
    EXPECT_EQ(count(failed.logged, 60106), 1) << "the alarm folder is a place of its own";
    EXPECT_EQ(count(failed.shown, 60106), 1);
    EXPECT_EQ(count(failed.logged, 60101), 0);
    EXPECT_EQ(count(failed.logged, 60113), 0) << "no stop where nothing recorded";

    // Room again: the schedule records; the folder taken away under it is told once more.
    mounts.clear();
    if (obstacle == PlainFile) {
      ASSERT_TRUE(QFile::remove(normal));
    }
    clock->Advance(2000);
    ASSERT_TRUE(NewestFileHolds(1, 3, "/P_01/"));
    if (obstacle == PlainFile) {
      ASSERT_TRUE(QDir(normal).removeRecursively());
      QFile plain(normal);
      ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
      plain.close();
      ASSERT_TRUE(WaitUntil([&] { return !device_->IsRecording(1); }, kWaitMs));
      for (int i = 0; i < 12; ++i)
        clock->Advance(2000);
      EXPECT_EQ(count(failed.logged, 60113), 1) << failed.logged.join('\n').toStdString();
      EXPECT_EQ(count(failed.logged, 60103), 1) << "the stop said it; the tries after it do not";
      ASSERT_TRUE(QFile::remove(normal));
      clock->Advance(10000);
    }
    ASSERT_TRUE(WaitUntil([&] { return device_->IsRecording(1) == 1; }, kWaitMs));
    LiveViewContext().SetLocalRecording(scheduled, 0);
    for (int i : {0, 1})
      Window(i)->CloseChannel();
  }
}

// A remote start and stop (UDP command 82 and 83) on a channel that records by its schedule: the
// schedule's file that the start closes is told stopped with its name, the remote file started;
// the stop tells that file stopped; then the schedule starts its own file again, as after any
// stop inside its hours. Every file reads whole.
TEST_F(LocalRecordingTest, ARemoteStartAndStopAreToldWithTheirFiles) {
  ASSERT_TRUE(ShowInRecordFolder(1)); // scheduled
  ASSERT_TRUE(WaitUntil(
      [&] {
        clock->Advance(2000);
        return device_->IsRecording(1) == 1;
      },
      kWaitMs));
  ASSERT_TRUE(NewestFileHolds(1, 3));
  const QString scheduled = device_->GetRecordPath(1);
  RecordEntries entries("");
  const auto of = [&](int code) {
    return entries.logged.filter(QRegularExpression("^" + OpText(code) + "\\b"));
  };
  const QString remote = folder + "remote/cam1.asf";
  QDir().mkpath(folder + "remote");
  const auto run = [&](int command) { return RunRemote(command, remote); };
  ASSERT_TRUE(run(82));
  ASSERT_TRUE(WaitUntil([&] { return of(60101).size() == 1; }, kWaitMs));
  ASSERT_EQ(of(60113).size(), 1) << entries.logged.join('\n').toStdString();
  const QString byRemote = " (" + RecordStopText(RecordStop::Remote) + ")";
  EXPECT_TRUE(of(60113)[0].endsWith(scheduled + byRemote)) << of(60113)[0].toStdString();
  EXPECT_TRUE(of(60101)[0].endsWith(remote)) << of(60101)[0].toStdString();
  EXPECT_EQ(entries.shown.filter(QRegularExpression("^" + OpText(60113))).size(), 1);
  ASSERT_TRUE(WaitUntil([&] { return MarksOf(remote).size() >= 3; }, kWaitMs));

  ASSERT_TRUE(run(83));
  ASSERT_TRUE(WaitUntil([&] { return of(60113).size() == 2; }, kWaitMs))
      << entries.logged.join('\n').toStdString();
  EXPECT_TRUE(of(60113)[1].endsWith(remote + byRemote)) << of(60113)[1].toStdString();
  clock->Advance(2000); // the schedule's next look
  EXPECT_EQ(device_->IsRecording(1), 1);
  ASSERT_EQ(of(60101).size(), 2);
  EXPECT_FALSE(of(60101)[1].endsWith(remote)) << "the schedule's own file";
  LiveViewContext().SetLocalRecording(device_->GetSubChannel(0), 0);
  ExpectEveryFileWhole(folder);
}

// The whole program with two channels recording by their schedule through every event that
// stops a recording: a device away for 10 and for 30 s, its folder replaced by a plain file, the
// folder made read-only (the next cut cannot start), a full disk, and a remote start and stop.
// Each event writes one stop row a file and one notice a cause (the operator's remote commands
// one each) and, once over, one start a channel; nothing claims a start that did not happen, no
// start failure repeats, and every file reads whole to its last frame.
TEST_F(DropRecordingTest, EveryEventIsToldOnceAndEveryFileIsWhole) {
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  folder = home.path("disk/");
  const auto disk = SmallRecordingDisk(folder, 0);
  if (!disk->ok())
    GTEST_SKIP() << "a size-limited tmpfs needs root";
  RECORD_CONFIG options = TDiskServer::Instance().GetRecordOptions();
  options.SwitchTime = 30; // no cut by length while the test runs
  TDiskServer::Instance().OnRecordOptionsChanged(options, 0);
  for (int i : {0, 1}) {
    ASSERT_TRUE(Window(i)->OpenChannel(device_->GetSubChannel(i))); // both scheduled
    ASSERT_TRUE(WaitUntil([&] { return device_->IsPlaying(i + 1) == 1; }, kWaitMs));
  }
  const auto recording = [&] {
    return device_->IsRecording(1) == 1 && device_->IsRecording(2) == 1;
  };
  const auto resumes = [&] {
    return WaitUntil(
        [&] {
          if (device_->IsPlaying(1) && device_->IsPlaying(2))
            clock->Advance(2000);
          return recording();
        },
        kWaitMs);
  };
  {
    // The starts are told when the device answers for their stream, after the channels record.
    RecordEntries first("");
    ASSERT_TRUE(resumes());
    ASSERT_TRUE(WaitUntil([&] { return first.logged.filter(OpText(60101)).size() >= 2; }, kWaitMs));
  }
  const QString device = folder + "TavmoFile/REAL/Normal/Gatehouse";
  std::unique_ptr<ScopedMount> readOnly;
  const auto away = [&] {
    return WaitUntil([&] { return Window(0)->State() == 3 && Window(1)->State() == 3; }, kWaitMs);
  };
  const auto stopped = [&] {
    return WaitUntil([&] { return !device_->IsRecording(1) && !device_->IsRecording(2); }, kWaitMs);
  };
  std::atomic<int> replies{0};
  const auto remote = [&](int command) {
    const int before = replies;
    app.frame->VideoGrid()->RunRemoteCommand(0, command, folder + "remote/cam1.asf",
                                             [&](int) { ++replies; });
    return WaitUntil([&] { return replies == before + 1; }, kWaitMs);
  };
  struct Event {
    const char* name;
    std::function<bool()> happen; // true once it shows
    int ticks;                    // of the schedule's timer while it lasts
    std::function<void()> end;
    int stops, stopNotices, starts, failures;
  };
  const Event events[] = {
      {"device away 10 s", [&] { return sim->Device(0)->DropLinks(0), away(); }, 5,
       [&] { sim->Device(0)->Restore(); }, 2, 1, 2, 0},
      {"device away 30 s", [&] { return sim->Device(0)->DropLinks(0), away(); }, 15,
       [&] { sim->Device(0)->Restore(); }, 2, 1, 2, 0},
      {"folder replaced by a file",
       [&] {
         QDir(device).removeRecursively();
         QFile plain(device);
         return plain.open(QIODevice::WriteOnly) && stopped();
       },
       12, [&] { QFile::remove(device); }, 2, 1, 2, 0},
      {"folder made read-only",
       [&] {
         readOnly = std::make_unique<ScopedMount>(ScopedMount::ReadOnly, device);
         RestartAllRecordings(); // a cut (midnight, a disk change): the next files cannot start
         return readOnly->ok() && stopped();
       },
       12, [&] { readOnly.reset(); }, 2, 1, 2, 1},
      {"full disk", [&] { return FillDisk(folder), stopped(); }, 5,
       [&] { QFile::remove(folder + "filler"); }, 2, 1, 2, 0},
      {"remote start and stop", [&] { return QDir().mkpath(folder + "remote") && remote(82); }, 0,
       [&] { remote(83); }, 2, 2, 2, 0},
  };
  RecordEntries all("");
  for (const Event& event : events) {
    SCOPED_TRACE(event.name);
    RecordEntries entries("");
    ASSERT_TRUE(event.happen());
    for (int i = 0; i < event.ticks; ++i)
      clock->Advance(2000);
    event.end();
    ASSERT_TRUE(resumes()) << entries.logged.join('\n').toStdString();
    const auto count = [](const QStringList& texts, int code) {
      int n = 0;
      for (const QString& text : texts)
        if (text.contains(QRegularExpression("^" + OpText(code) + "\\b")) &&
            !text.startsWith(OpText(60103) + ' ' + OpText(40005)))
          ++n;
      return n;
    };
    // The rows come on the window's thread, maybe after the recording shows; then a late extra.
    WaitUntil(
        [&] {
          return count(entries.logged, 60113) >= event.stops &&
                 count(entries.shown, 60113) >= event.stopNotices &&
                 count(entries.logged, 60101) >= event.starts &&
                 count(entries.shown, 60101) >= event.starts &&
                 count(entries.logged, 60103) >= event.failures &&
                 count(entries.shown, 60103) >= event.failures;
        },
        kWaitMs);
    WaitUntil([] { return false; }, 300);
    const std::string rows = entries.logged.join('\n').toStdString();
    EXPECT_EQ(count(entries.logged, 60113), event.stops) << rows;
    EXPECT_EQ(count(entries.shown, 60113), event.stopNotices) << rows;
    EXPECT_EQ(count(entries.logged, 60101), event.starts) << rows;
    EXPECT_EQ(count(entries.shown, 60101), event.starts) << rows;
    EXPECT_EQ(count(entries.logged, 60103), event.failures) << rows;
    EXPECT_EQ(count(entries.shown, 60103), event.failures) << rows;
  }
  for (int i : {0, 1})
    Window(i)->CloseChannel();
  ExpectEveryFileWhole(folder);
}

// Every road that starts a recording, against a device that holds its answer to the stream's
// opening (it opens the stream but says nothing until its request's time-out) and sends no frame
// yet: the start returns at once and the user-interface thread goes on (an event posted before
// the start runs while the device still holds its answer); once the device sends, the recording
// begins with one start row and its frames. A device that refuses the stream gets the refused
// start's row and notice, and leaves no file and no start row.
TEST_F(LocalRecordingTest, AStartNeverWaitsForTheDevicesAnswerOnAnyRoad) {
  ASSERT_TRUE(ShowInRecordFolder(4)); // not scheduled
  // The windows show the main stream: each recording opens the sub stream of its own.
  CIDevice::SetRecordStreamMode(STREAM_SUB);
  const std::shared_ptr<void> mainAgain(nullptr,
                                        [](void*) { CIDevice::SetRecordStreamMode(STREAM_MAIN); });
  CIDevice* shown = device_->GetSubChannel(3);
  CIDevice* scheduled = device_->GetSubChannel(0);
  const QString remote = folder + "remote/cam4.asf";
  QDir().mkpath(folder + "remote");
  const auto run = [&](int command) { return RunRemote(command, remote); };
  struct Road {
    const char* name;
    CIDevice* channel;
    bool refused;
    std::function<void()> start, stop;
    int startCode, failCode;
  };
  const auto button = [](CIDevice* c, int on) {
    return [c, on] { LiveViewContext().SetLocalRecording(c, on); };
  };
  const auto alarmStart = [shown] { StartAlarmRecording(shown->GetGlobalID(), 60); };
  const auto alarmEnd = [shown] { OnAlarmRecordFinished(shown->GetGlobalID()); };
  const Road roads[] = {
      {"the button", shown, false, button(shown, 1), button(shown, 0), 60101, 60103},
      {"an alarm", shown, false, alarmStart, alarmEnd, 60104, 60106},
      {"the remote control", shown, false, [&] { run(82); }, [&] { run(83); }, 60101, 60103},
      {"the schedule", scheduled, false, [&] { clock->Advance(2000); }, button(scheduled, 0), 60101,
       60103},
      {"the button, refused", shown, true, button(shown, 1), button(shown, 0), 60101, 60103},
      {"an alarm, refused", shown, true, alarmStart, alarmEnd, 60104, 60106},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    if (road.channel == scheduled) {
      ASSERT_TRUE(Window(1)->OpenChannel(scheduled));
      ASSERT_TRUE(WaitUntil([&] { return Sends(1); }, kWaitMs));
    }
    const auto files = [&] { return RecordFilesBelow(folder).size(); };
    const qsizetype before = files();
    RecordEntries entries("");
    const auto of = [&](int code) {
      return entries.logged.filter(QRegularExpression("^" + OpText(code) + "\\b")).size();
    };
    ASSERT_EQ(sim->Execute("pause 0"), "OK");
    ASSERT_EQ(sim->Execute(road.refused ? "fail 0 stream" : "hold 0 stream"), "OK");
    std::optional<qsizetype> toldWhenPosted;
    QTimer::singleShot(0, qApp, [&] { toldWhenPosted = of(road.startCode) + of(road.failCode); });
    road.start();
    if (!road.refused) {
      ASSERT_TRUE(WaitUntil([&] { return toldWhenPosted.has_value(); }, kWaitMs));
      EXPECT_EQ(*toldWhenPosted, 0) << "the device had not answered yet";
      ASSERT_EQ(sim->Execute("restore 0"), "OK");
      ASSERT_TRUE(WaitUntil([&] { return of(road.startCode) == 1; }, kWaitMs))
          << entries.logged.join('\n').toStdString() << RecordingState(road.channel);
      ASSERT_TRUE(WaitUntil(
          [&] {
            return files() == before + 1 && MarksOf(RecordFilesBelow(folder).last()).size() >= 3;
          },
          kWaitMs))
          << Listing(folder).toStdString();
      EXPECT_EQ(of(road.failCode), 0);
    } else {
      ASSERT_TRUE(WaitUntil([&] { return of(road.failCode) == 1; }, kWaitMs))
          << entries.logged.join('\n').toStdString();
      ASSERT_EQ(sim->Execute("restore 0"), "OK");
      WaitUntil([] { return false; }, 300);
      EXPECT_EQ(of(road.startCode), 0);
      EXPECT_EQ(files(), before) << "no file of a refused start";
      EXPECT_NE(road.channel->GetParentDevice()->IsRecording(4), 1);
    }
    road.stop();
    WaitUntil([] { return false; }, 300);
  }
  Window(1)->CloseChannel();
  ExpectEveryFileWhole(folder);
}
