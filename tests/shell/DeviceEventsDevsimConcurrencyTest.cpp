// The device events of simulated devices reach the main frame on the user-interface thread: a
// playing device whose link is lost shows its windows' states in order, goes offline, and comes
// back by itself when the device answers again; alarms become throttled alarm events.
#include "DevsimFrameFixture.h"

#include "foundation/LanTable.h"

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
  for (int i = 0; i < kChannels; ++i)
    EXPECT_TRUE(Window(i)->Caption().isEmpty()) << i << Window(i)->Caption().toStdString();
}

// A short drop is mended by the session itself: reconnecting, then linked again, never offline.
TEST_F(DevsimFrameTest, AShortDropReconnectsWithoutGoingOffline) {
  PlayAll();
  sim->Device(0)->DropLinks(150);
  ASSERT_TRUE(WaitUntil(
      [&] {
        return std::count_if(seen.begin(), seen.end(),
                             [](const Seen& s) { return s.message == WM_DEVICE_LINK_OK; }) >=
               kChannels;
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

// Alarms pushed by the device through the simulator's control commands: one event per channel
// for a device-wide alarm, one for a channel's; the action server drops a repeat within 10 s.
TEST_F(DevsimFrameTest, AlarmsReachTheActionServerAsThrottledEvents) {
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
