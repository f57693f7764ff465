// The device events of simulated devices reach the main frame on the user-interface thread: a
// playing device whose link is lost shows its windows' states in order, goes offline, and comes
// back by itself when the device answers again; alarms become throttled alarm events.
#include "DevsimFrameFixture.h"

#include "events/DiskServer.h"
#include "foundation/LanTable.h"
#include "liveview/PreShowView.h"
#include "liveview/Preview.h"
#include "support/Invariants.h"
#include "users/LogServer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

// A drop longer than the session's recovery: reconnecting, the attempts, the failure; the device
// goes offline, its windows keep their channels and show the state; when the device answers
// again the login thread logs it in and every window plays again.
TEST_F(DevsimFrameTest, ALongDropEndsOfflineAndTheVideoComesBackByItself) {
  PlayAll();
  const unsigned long channel1 = device_->GetSubChannel(0)->GetGlobalID();
  sim->Device(0)->DropLinks(3000);
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOffline; }, kWaitMs));
  EXPECT_EQ(device_->IsLogined(), 0);
  EXPECT_TRUE(GetDeviceCache()->HasLoginThread(device_));
  for (int i = 0; i < kChannels; ++i) {
    EXPECT_EQ(Window(i)->ShownChannel(), device_->GetSubChannel(i)) << i;
    EXPECT_EQ(Window(i)->Caption(), GetLanText(10893)) << i;
  }
  // The state reads at a glance: its text on a plate with an amber edge in the window's middle.
  const QImage shown = Window(0)->grab().toImage();
  shown.save(QDir::current().absoluteFilePath("window_link_lost.png"));
  int amber = 0;
  for (int y = shown.height() / 3; y < shown.height() * 2 / 3; ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const QColor c = shown.pixelColor(x, y);
      amber += c.red() > 200 && c.green() > 130 && c.green() < 200 && c.blue() < 90;
    }
  EXPECT_GT(amber, 40);
  // The first window followed its channel's link: reconnecting first, connecting on each
  // attempt, and the device's failure last.
  const std::vector<UINT> ofChannel = MessagesOf(channel1);
  ASSERT_GE(ofChannel.size(), 2u);
  EXPECT_EQ(ofChannel.front(), WM_DEVICE_LINK_RECONNECT);
  EXPECT_NE(std::find(ofChannel.begin(), ofChannel.end(), WM_DEVICE_LINK_CONNECTING),
            ofChannel.end());
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().message, WM_DEVICE_LINK_FAILED);
  EXPECT_EQ(seen.back().id, device_->GetGlobalID());
  EXPECT_EQ(seen.front().caption, GetLanText(10893)) << "reconnecting";
  EXPECT_EQ(seen.front().state, 3);
  const auto connecting = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) {
    return s.message == WM_DEVICE_LINK_CONNECTING && s.id == channel1;
  });
  ASSERT_NE(connecting, seen.end());
  EXPECT_EQ(connecting->caption, GetLanText(10892)) << "connecting";

  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline && AllPlay(); }, kWaitMs))
      << "image " << Image();
  EXPECT_EQ(device_->IsLogined(), 1);
  // Each window's state caption goes with the link report of its stream, which follows the play.
  const auto captionsGone = [&] {
    for (int i = 0; i < kChannels; ++i)
      if (!Window(i)->Caption().isEmpty())
        return false;
    return true;
  };
  EXPECT_TRUE(WaitUntil(captionsGone, kWaitMs)) << Window(0)->Caption().toStdString();
}

// A short drop is mended by the session itself: reconnecting, then linked again, never offline.
TEST_F(DevsimFrameTest, AShortDropReconnectsWithoutGoingOffline) {
  PlayAll();
  sim->Device(0)->DropLinks(150);
  ASSERT_TRUE(WaitUntil(
      [&] {
        return std::count_if(seen.begin(), seen.end(), [](const Seen& s) {
                 return s.message == WM_DEVICE_LINK_OK;
               }) >= kChannels;
      },
      kWaitMs));
  ASSERT_TRUE(WaitUntil([&] { return AllPlay(); }, kWaitMs));
  EXPECT_EQ(Image(), kImageDeviceOnline);
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                          [](const Seen& s) { return s.message == WM_DEVICE_LINK_FAILED; }),
            0);
  EXPECT_EQ(seen.front().message, WM_DEVICE_LINK_RECONNECT);
  EXPECT_EQ(seen.back().caption, QString()) << "linked: no state caption";
}

// A session that keeps trying while the device is away.
class DevsimPatientLinkTest : public DevsimFrameTest {
protected:
  DevsimOptions Timings() const override {
    DevsimOptions options = ShortTimings();
    options.reconnectAttempts = 0;
    return options;
  }
};

// A window asked to play while the session mends its link is refused, as the link is down; the
// session reopens only what played before, so the window asks again when the link is back.
TEST_F(DevsimPatientLinkTest, AWindowRefusedWhileTheLinkIsDownPlaysWhenItComesBack) {
  PlayAll();
  Window(3)->CloseChannel();
  ASSERT_TRUE(WaitUntil([&] { return !device_->IsPlaying(4); }, kWaitMs));
  const unsigned long channel1 = device_->GetSubChannel(0)->GetGlobalID();
  sim->Device(0)->DropLinks(1500);
  ASSERT_TRUE(WaitUntil([&] { return !MessagesOf(channel1).empty(); }, kWaitMs));
  const int refusedBefore = refused;
  const int openedBefore = opened;
  ASSERT_TRUE(Window(3)->OpenChannel(device_->GetSubChannel(3)));
  ASSERT_TRUE(WaitUntil([&] { return refused > refusedBefore; }, kWaitMs));
  EXPECT_EQ(Window(3)->ShownChannel(), device_->GetSubChannel(3)) << "kept while refused";

  ASSERT_TRUE(WaitUntil([&] { return opened > openedBefore && AllPlay(); }, kWaitMs));
  EXPECT_EQ(Image(), kImageDeviceOnline);
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                          [](const Seen& s) { return s.message == WM_DEVICE_LINK_FAILED; }),
            0);
}

// Alarms are not about lost links: the session's own timings, so a slow build drops none.
class DevsimAlarmTest : public DevsimFrameTest {
protected:
  DevsimOptions Timings() const override { return DevsimOptions{}; }
};

// Alarms pushed by the device through the simulator's control commands: one event per channel
// for a device-wide alarm, one for a channel's; the action server drops a repeat within 10 s.
TEST_F(DevsimAlarmTest, AlarmsReachTheActionServerAsThrottledEvents) {
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  std::vector<ALARM_EVENT> accepted;
  app.frame->m_alarmLinkage = [&](const ALARM_EVENT& e) { accepted.push_back(e); };
  const QString address = sim->Device(0)->Config().address;
  EXPECT_FALSE(sim->Execute("alarm " + address + " 2 motion").startsWith("error"));
  ASSERT_TRUE(WaitUntil([&] { return accepted.size() == 1; }, kWaitMs));
  CIDevice* channel2 = device_->GetSubChannel(1);
  EXPECT_EQ(accepted[0].GlobalID, channel2->GetGlobalID());
  EXPECT_EQ(accepted[0].AlarmType, 40001);
  EXPECT_EQ(accepted[0].TriggerID, 2) << "the channel's motion plan";
  EXPECT_EQ(accepted[0].Source,
            QString("%1_%2_ch02").arg(address).arg(sim->Device(0)->Config().dataPort));

  // The same channel again within 10 s (the clock stands): dropped; the whole device: every
  // other channel passes.
  sim->Execute("alarm " + address + " 2 motion");
  sim->Execute("alarm " + address + " 0 motion");
  ASSERT_TRUE(WaitUntil([&] { return accepted.size() >= 4; }, kWaitMs));
  QThread::msleep(200);
  QCoreApplication::processEvents();
  ASSERT_EQ(accepted.size(), 4u);
  EXPECT_EQ(accepted[1].GlobalID, device_->GetSubChannel(0)->GetGlobalID());
  EXPECT_EQ(accepted[2].GlobalID, device_->GetSubChannel(2)->GetGlobalID());
  EXPECT_EQ(accepted[3].GlobalID, device_->GetSubChannel(3)->GetGlobalID());

  clock->Advance(10000);
  sim->Execute("alarm " + address + " 2 videoloss");
  sim->Execute("alarm " + address + " 2 motion");
  ASSERT_TRUE(WaitUntil([&] { return accepted.size() == 6; }, kWaitMs));
  EXPECT_EQ(accepted[4].AlarmType, 40003);
  EXPECT_EQ(accepted[5].AlarmType, 40001);
  app.frame->m_alarmLinkage = nullptr;
}

// The other cases of the frame's dispatch, as the adapters, the disk server and the settings
// post them: record states by the record-connection flag or the low 16 bits, the record
// handlers, the snapshot entries, the disk-full alarm and the record stream mode.
TEST_F(DevsimFrameTest, RecordSnapshotDiskAndModeMessagesReachTheirHandlers) {
  ExpectKnownFault(Invariant::NoticeOncePerCause,
                   "the starts of one file the test sends twice, under a clock that stands still",
                   "^\"Recording started \\| ");
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  RecordingFrame& frame = *app.frame;
  const HWND main = frame.GetSafeHwnd();
  CIDevice* channel3 = device_->GetSubChannel(2);
  const WPARAM id = channel3->GetGlobalID();
  ASSERT_LT(id, 0x10000u);
  auto state = [&] { return int(device_->GetRecordState(3)); };

  const QString caption = Window(0)->Caption();
  const int windowState = Window(0)->State();
  SendMessage(main, WM_DEVICE_LINK_RECONNECT, kRecordConnectionFlag | id);
  EXPECT_EQ(state(), 4) << "record connection reconnecting";
  EXPECT_EQ(Window(0)->Caption(), caption) << "no window changes";
  EXPECT_EQ(Window(0)->State(), windowState);
  SendMessage(main, WM_DEVICE_LINK_OK, kRecordConnectionFlag | id);
  EXPECT_EQ(state(), 2) << "record connection linked";
  SendMessage(main, WM_DEVICE_LINK_FAILED, kRecordConnectionFlag | id);
  EXPECT_EQ(state(), 3);
  EXPECT_EQ(Image(), kImageDeviceOnline) << "a record connection's failure leaves the device";

  const QByteArray name = "/rec/2026_01_05/P_03/08_00_00.asf";
  PostMessageWithText(main, WM_RECORD_BEGIN, kRecordConnectionFlag | id, name);
  ASSERT_TRUE(WaitUntil([&] { return frame.Count("CMainFrame::OnRecordBegin") == 1; }));
  EXPECT_EQ(state(), 6) << "the low 16 bits name the channel";
  PostMessageWithText(main, WM_RECORD_PACKET_FINISH, id, QByteArray(200, 'f'));
  ASSERT_TRUE(WaitUntil([&] { return frame.Count("CMainFrame::RestartRecordFile") == 1; }));
  // The restart records on the device: on a slow run its file may have begun already.
  EXPECT_EQ(state(), frame.Count("CMainFrame::OnRecordBegin") == 2 ? 6 : 2);
  SendMessage(main, WM_RECORD_BEGIN_ANOTHER, id);
  SendMessage(main, WM_RECORD_PACKET_FINISH_ANOTHER, id);
  EXPECT_EQ(frame.Count("CMainFrame::OnAlarmRecordBegin"), 1);
  EXPECT_EQ(frame.Count("CMainFrame::OnAlarmRecordFinished"), 1);

  const int snapshots = LogRows("LogSubType = 60003");
  PostMessageWithText(main, WM_DEVICE_SNAPSHOT_DONE, id, "/snap/a.jpg");
  SendMessage(main, WM_DEVICE_SNAPSHOT_FAILED, id);
  SendMessage(main, WM_DEVICE_SNAPSHOT_FAILED, 0xFFFF); // no such object: nothing
  ASSERT_TRUE(WaitUntil([&] { return frame.Count("CMainFrame::ShowSnapshotPreview") == 1; }));
  ASSERT_TRUE(TLogServer::Instance().Flush(5000));
  EXPECT_EQ(LogRows("LogSubType = 60003"), snapshots + 2);
  EXPECT_TRUE(frame.findChildren<CPreview*>().isEmpty()) << "no file, no preview";
  // A picture that exists is shown in the one preview window, which shows the newest; once the
  // operator has closed it, the next picture opens it again.
  QTemporaryDir pictures;
  QStringList files;
  for (int width : {64, 80, 96}) {
    files << pictures.filePath(QString("%1.jpg").arg(width));
    QImage shot(width, 48, QImage::Format_RGB32);
    shot.fill(Qt::darkCyan);
    ASSERT_TRUE(shot.save(files.last(), "JPEG"));
  }
  const int shown = frame.Count("CMainFrame::ShowSnapshotPreview");
  for (int i = 0; i < 2; ++i)
    PostMessageWithText(main, WM_DEVICE_SNAPSHOT_DONE, id, files[i].toUtf8());
  ASSERT_TRUE(
      WaitUntil([&] { return frame.Count("CMainFrame::ShowSnapshotPreview") == shown + 2; }));
  ASSERT_EQ(frame.findChildren<CPreview*>().size(), 1);
  CPreview* preview = frame.SnapshotPreview();
  ASSERT_TRUE(preview);
  EXPECT_TRUE(preview->isVisible());
  EXPECT_EQ(preview->windowTitle(), files[1]);
  EXPECT_EQ(preview->View()->Picture().Width(), 80);
  preview->close(); // the operator's double click
  ASSERT_TRUE(WaitUntil([&] { return frame.findChildren<CPreview*>().isEmpty(); }));
  PostMessageWithText(main, WM_DEVICE_SNAPSHOT_DONE, id, files[2].toUtf8());
  ASSERT_TRUE(WaitUntil([&] { return frame.SnapshotPreview() != nullptr; }));
  EXPECT_TRUE(frame.SnapshotPreview()->isVisible());
  EXPECT_EQ(frame.findChildren<CPreview*>().size(), 1);
  EXPECT_EQ(frame.SnapshotPreview()->View()->Picture().Width(), 96);
  frame.SnapshotPreview()->close();

  std::vector<ALARM_EVENT> accepted;
  frame.m_alarmLinkage = [&](const ALARM_EVENT& e) { accepted.push_back(e); };
  SendMessage(main, WM_DISK_FULL);
  ASSERT_TRUE(WaitUntil([&] { return accepted.size() == 1; }));
  EXPECT_EQ(accepted[0].AlarmType, 40005);
  EXPECT_EQ(accepted[0].GlobalID, 0u);
  EXPECT_EQ(accepted[0].TriggerID, -1);
  frame.m_alarmLinkage = nullptr;

  const int restarts = frame.Count("RestartAllRecordings");
  app.m_SysConfig.RecordConfig.RecordStreamType = 1;
  SendMessage(main, WM_RECORD_MODE_CHANGED);
  EXPECT_EQ(CIDevice::GetRecStreamMode(), STREAM_MODE(1));
  SendMessage(main, WM_DISK_RESTART_RECORD);
  EXPECT_EQ(frame.Count("RestartAllRecordings"), restarts + 2);
  app.m_SysConfig.RecordConfig.RecordStreamType = 0;
  SendMessage(main, WM_RECORD_MODE_CHANGED);
}
