// An alarm raised by a simulated device runs its channel's linkage plan in the running frame: the
// window is marked, the alarm recording and the snapshot are written, the sound plays, and the
// alarm lands in table Alarm and in the alarm list. A disarmed device does none of it; the
// disk-full alarm has its own sound, log entry and row.
#include "LocalRecordingFixture.h"

#include "events/AlarmLinkage.h"
#include "events/AlarmRecordDlg.h"
#include "foundation/LanTable.h"
#include "shell/ChildView.h"
#include "support/FilesBelow.h"
#include "users/LogServer.h"

#include <mutex>

namespace {

// What the sound thread asked of the player; read on the test's thread.
class HeardLog : public ISoundPlayer {
public:
  explicit HeardLog(std::shared_ptr<std::mutex> lock, std::shared_ptr<QStringList> heard)
      : lock_(std::move(lock)), heard_(std::move(heard)) {}
  void PlayLooped(const QString& file) override {
    std::lock_guard guard(*lock_);
    *heard_ << "play " + file;
  }
  void Stop() override {}

private:
  std::shared_ptr<std::mutex> lock_;
  std::shared_ptr<QStringList> heard_;
};

} // namespace

class AlarmLinkageTest : public DevsimFrameTest {
protected:
  AlarmLinkageTest() {
    beforeDevices = [this](qint64 dev) {
      ExecuteSql("update DevMng set IsDefence=? where DevID=?", {armed ? 1 : 0, dev});
      // Channel 2's motion plan is plan 2: recording, snapshot, sound and map pin.
      ExecuteSql("update [Trigger] set AlarmRec=1, AlarmRecTime=30, AlarmCapture=1, AlarmSound=1, "
                 "AlarmSoundFile=?, RingTime=5, AlarmMap=1 where ID=2",
                 {QString("/sounds/plan2.wav")});
      app.m_SysConfig.Picture = home.path("pics/");
      app.frame->m_makeSoundPlayer = [this] {
        return std::make_unique<HeardLog>(heardLock, heard);
      };
    };
  }
  DevsimOptions Timings() const override { return DevsimOptions{}; }

  void UseRecordFolder() {
    folder = home.path("rec/");
    QDir().mkpath(folder);
    RECORD_CONFIG options;
    options.ResSize = 0;
    options.Disk[0] = folder;
    TDiskServer::Instance().OnRecordOptionsChanged(options, 0);
  }
  QStringList Heard() const {
    std::lock_guard guard(*heardLock);
    return *heard;
  }
  // The rows written so far: the writer thread is waited for.
  int AlarmRows(const QString& where = "1=1") const {
    EXPECT_TRUE(FlushAlarmRows(kWaitMs));
    return GetRecordCount("SELECT * FROM [Alarm] where " + where);
  }
  static QString Details() {
    QStringList out;
    db::Recordset rows = OpenRecordset("SELECT DETAIL FROM [Alarm]");
    for (; !rows.IsEOF(); rows.MoveNext())
      out << rows.Field("DETAIL").toString();
    return out.join(" | ");
  }
  TAlarmRecordDlg& List() const { return app.frame->ChildView()->AlarmList(); }
  void Alarm(int channel, const char* kind) {
    const QString address = sim->Device(0)->Config().address;
    const QString answer =
        sim->Execute(QString("alarm %1 %2 %3").arg(address).arg(channel).arg(kind));
    ASSERT_FALSE(answer.startsWith("error")) << answer.toStdString();
  }

  bool armed = true;
  QString folder;
  std::shared_ptr<std::mutex> heardLock = std::make_shared<std::mutex>();
  std::shared_ptr<QStringList> heard = std::make_shared<QStringList>();
};

TEST_F(AlarmLinkageTest, AnAlarmOfAnArmedPlayingChannelRunsItsPlanEndToEnd) {
  UseRecordFolder();
  PlayAll();
  CIDevice* channel2 = device_->GetSubChannel(1);
  ASSERT_EQ(Window(1)->AlarmOn(), 0);
  Alarm(2, "motion");

  ASSERT_TRUE(WaitUntil([&] { return List().RowCount() == 1; }, kWaitMs));
  EXPECT_EQ(Window(1)->AlarmOn(), 1) << "the playing channel's window is marked";
  EXPECT_EQ(Window(0)->AlarmOn(), 0);
  const QStringList row = List().RowTexts(0);
  EXPECT_EQ(row.value(3), GetLanText(10705));
  EXPECT_EQ(row.value(4), QString("%1_%2_ch02")
                              .arg(sim->Device(0)->Config().address)
                              .arg(sim->Device(0)->Config().dataPort));

  // The Alarm row names the channel.
  const QString detail = QString("%1(%2_%3)_ch02")
                             .arg(channel2->GetDeviceName(), channel2->GetHostName())
                             .arg(channel2->GetRTSPPort());
  EXPECT_EQ(AlarmRows(), 1);
  EXPECT_EQ(AlarmRows("AlarmType = 40001 and DETAIL = '" + detail + "'"), 1)
      << detail.toStdString() << " among " << Details().toStdString();

  // The snapshot: a bitmap below the picture folder, named with its milliseconds, taken in the
  // linkage's own mode: no operator's snapshot row in the log.
  QStringList pictures;
  ASSERT_TRUE(WaitUntil(
      [&] { return !(pictures = FilesBelow(home.path("pics/"), "*.bmp")).empty(); }, kWaitMs));
  EXPECT_TRUE(pictures[0].contains(QRegularExpression("/Gatehouse/2026-01-05/P_02/"
                                                      "08_00_\\d\\d_\\d\\d\\d\\.bmp$")))
      << pictures[0].toStdString();
  EXPECT_FALSE(QImage(pictures[0], "BMP").isNull()) << "a bitmap, as its name says";
  EXPECT_TRUE(FilesBelow(home.path("pics/"), "*.jpg").isEmpty());
  WaitUntil([] { return false; }, 300); // a snapshot event would reach the frame meanwhile
  ASSERT_TRUE(TLogServer::Instance().Flush(5000));
  EXPECT_EQ(LogRows("LogType = 6 and LogSubType = 60003"), 0);

  // The alarm recording of channel 2 grows in the alarm folder.
  QStringList records;
  ASSERT_TRUE(WaitUntil(
      [&] {
        records = FilesBelow(folder + "TavmoFile/REAL/Alarm/", "*.asf");
        return records.size() == 1 && MarksOf(records[0]).size() >= 3;
      },
      kWaitMs))
      << records.join(", ").toStdString();
  EXPECT_TRUE(records[0].contains("/P_02/")) << records[0].toStdString();
  EXPECT_EQ(device_->IsAlarmRecording(2), 1);

  ASSERT_TRUE(WaitUntil([&] { return Heard().contains("play /sounds/plan2.wav"); }, kWaitMs));

  // A second channel's alarm within the same second keeps its own row and list entry; a repeat
  // of channel 2 within 10 s is throttled.
  Alarm(3, "motion");
  Alarm(2, "motion");
  ASSERT_TRUE(WaitUntil([&] { return List().RowCount() == 2; }, kWaitMs));
  EXPECT_EQ(Window(2)->AlarmOn(), 1);
  EXPECT_EQ(AlarmRows(), 2);
  EXPECT_EQ(AlarmRows("DETAIL like '%Cam 3(%'"), 1) << "channel 3 has no plan: row and list";
  EXPECT_EQ(FilesBelow(home.path("pics/"), "*.bmp").size(), 1u);
}

class DisarmedLinkageTest : public AlarmLinkageTest {
protected:
  DisarmedLinkageTest() { armed = false; }
};

TEST_F(DisarmedLinkageTest, AnAlarmOfADisarmedDeviceDoesNothingButTheDiskFullAlarmAlwaysRuns) {
  PlayAll();
  int linked = 0;
  app.frame->m_alarmLinkage = [&](const ALARM_EVENT& event) {
    ++linked;
    app.frame->RunAlarmLinkage(event);
  };
  Alarm(2, "motion");
  ASSERT_TRUE(WaitUntil([&] { return linked == 1; }, kWaitMs));
  EXPECT_EQ(List().RowCount(), 0);
  EXPECT_EQ(AlarmRows(), 0);

  const int diskLogs = LogRows("LogType = 4 and LogSubType = 40005");
  SendMessage(app.frame->GetSafeHwnd(), WM_DISK_FULL);
  ASSERT_TRUE(WaitUntil([&] { return linked == 2; }, kWaitMs));
  EXPECT_EQ(List().RowCount(), 1);
  EXPECT_EQ(AlarmRows(), 1) << "no row of the disarmed device";
  EXPECT_EQ(AlarmRows("AlarmType = 40005 and DETAIL = ''"), 1);
  EXPECT_EQ(Window(1)->AlarmOn(), 0);
  EXPECT_TRUE(FilesBelow(home.path("pics/"), "*.bmp").isEmpty());
  ASSERT_TRUE(TLogServer::Instance().Flush(5000));
  EXPECT_EQ(LogRows("LogType = 4 and LogSubType = 40005"), diskLogs + 1);
  ASSERT_TRUE(WaitUntil(
      [&] {
        const QStringList h = Heard();
        return !h.isEmpty() && h.last().endsWith("/Sound/alarm3.wav");
      },
      kWaitMs))
      << Heard().join(", ").toStdString();
  EXPECT_TRUE(QFile::exists(Heard().last().mid(5))) << "the program folder holds the sound";

  // The alarm list's clear silences the sound through the main window.
  List().OnCommand(TAlarmRecordDlg::ID_ALARM_CLEAR);
  EXPECT_EQ(List().RowCount(), 0);
  app.frame->m_alarmLinkage = nullptr;
}
