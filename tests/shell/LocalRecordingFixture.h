#pragma once
// The main frame over a simulated device whose channels 1 and 2 are scheduled to record all day,
// with the fake clock at 23:57 and files of one minute in a record folder of the test's own; and
// reading back which frames a recording holds, by the frame marks the simulator writes.
#include "DevsimFrameFixture.h"

#include "adapters/AdapterDevice.h"
#include "adapters/RecordFile.h"
#include "events/DiskServer.h"
#include "events/RecordServices.h"
#include "foundation/OperationTable.h"
#include "liveview/LiveViewContext.h"
#include "support/RecordFileMarks.h"

#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <memory>

class LocalRecordingTest : public DevsimFrameTest {
protected:
  LocalRecordingTest() {
    startAt = QDateTime(QDate(2026, 1, 5), QTime(23, 57, 0));
    beforeDevices = [](qint64 dev) {
      const QString allDay(96, '3');
      const qint64 schedule = ExecuteInsert(
          "insert into [TimeSchedule](Name,Sunday,Monday,Tuesday,Wednesday,Thursday,Friday,"
          "Saturday) values(?,?,?,?,?,?,?,?)",
          {QString("Always"), allDay, allDay, allDay, allDay, allDay, allDay, allDay});
      ExecuteSql("update ChannelMng set RecScheduleID=? where DevID=? and ChNo<=2",
                 {schedule, dev});
    };
  }

  // The session's own timings: recordings are not about lost links, and a short link timeout
  // drops links on a slow build.
  DevsimOptions Timings() const override { return DevsimOptions{}; }

  // Records into a folder of the test's own, with files of one minute.
  void UseRecordFolder() {
    folder = home.path("rec/");
    QDir().mkpath(folder);
    RECORD_CONFIG options;
    options.SwitchTime = 1;
    options.ResSize = 0;
    options.Disk[0] = folder;
    TDiskServer::Instance().OnRecordOptionsChanged(options, 0);
  }
  // Makes other (made here) the only recording disk, as the options page does, and waits for
  // the disk check's move of what records.
  ::testing::AssertionResult MoveRecordingsTo(const QString& other) {
    QDir().mkpath(other);
    RECORD_CONFIG options = TDiskServer::Instance().GetRecordOptions();
    options.Disk = {};
    options.Disk[0] = other;
    const int restarts = app.frame->Count("RestartAllRecordings");
    TDiskServer::Instance().OnRecordOptionsChanged(options, 1);
    // The move is the disk taken and the recordings restarted on it; another restart may come
    // with it (a file's length, an alarm's), so the count only has to grow.
    if (WaitUntil(
            [&] {
              return TDiskServer::Instance().GetCurrentDisk() == other &&
                     app.frame->Count("RestartAllRecordings") > restarts;
            },
            kWaitMs))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no move to " << other.toStdString();
  }
  // Records into the test's folder and shows channel number of the online device in window 0:
  // true once it plays.
  bool ShowInRecordFolder(int number) {
    if (!WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs))
      return false;
    UseRecordFolder();
    return Window(0)->OpenChannel(device_->GetSubChannel(number - 1)) &&
           WaitUntil([&] { return Sends(number); }, kWaitMs);
  }
  // Waits until the newest record file holds at least frames frames.
  // Only files whose path holds `within` count (all by default).
  ::testing::AssertionResult NewestFileHolds(int files, size_t frames, const QString& within = {}) {
    if (WaitUntil(
            [&] {
              const QStringList all = RecordFilesBelow(folder).filter(within);
              return all.size() == files && MarksOf(all.last()).size() >= frames;
            },
            kWaitMs))
      return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    for (const QString& file : RecordFilesBelow(folder))
      failure << file.toStdString() << ": " << MarksOf(file).size() << " frames\n";
    return failure;
  }

  // Records channel 4 of the device (not scheduled) by hand until its newest file holds the
  // frames; that file.
  void RecordOneFile(QString* recording, size_t frames = 20) {
    ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
    if (folder.isEmpty())
      UseRecordFolder();
    // The schedule records channels 1 and 2 meanwhile: only channel 4's files count.
    const QString own = QStringLiteral("/P_04/");
    const int files = int(RecordFilesBelow(folder).filter(own).size()) + 1;
    CIDevice* channel = device_->GetSubChannel(3);
    if (device_->IsPlaying(4) != 1) {
      ASSERT_TRUE(Window(0)->OpenChannel(channel));
    }
    ASSERT_TRUE(WaitUntil([&] { return Sends(4); }, kWaitMs));
    LiveViewContext().SetLocalRecording(channel, 1);
    ASSERT_TRUE(NewestFileHolds(files, frames, own));
    LiveViewContext().SetLocalRecording(channel, 0);
    *recording = RecordFilesBelow(folder).filter(own).last();
  }

  // Runs a remote-control command (82 start, 83 stop) on window 0 and waits for its reply.
  bool RunRemote(int command, const QString& file) {
    auto replied = std::make_shared<std::atomic<bool>>(false);
    app.frame->VideoGrid()->RunRemoteCommand(0, command, file, [replied](int) { *replied = true; });
    return WaitUntil([&] { return replied->load(); }, kWaitMs);
  }

  QString folder;
};
