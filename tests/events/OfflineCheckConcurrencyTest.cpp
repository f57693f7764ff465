// The off-line check: which camera is pinged next, what a result shows, and the ping thread
// against loopback hosts that answer and a documentation address that never does.
#include "events/OfflineCheck.h"

#include "device/DeviceBase.h"
#include "device/tree/TreeNodeOps.h"
#include "platform/IcmpSocket.h"
#include "support/MessageRecorder.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <tuple>

namespace {

class Camera : public CDeviceBase {
public:
  Camera(unsigned long id, const QString& host, int offlineSound) : CDeviceBase(Data(id, host)) {
    SetProcDeviceOffline(offlineSound);
  }

private:
  static _tagDEV_DATA Data(unsigned long id, const QString& host) {
    _tagDEV_DATA data;
    data.GlobalID = id;
    data.HostName = host;
    data.SoundFile = QStringLiteral("offline.wav");
    data.RingTime = 7;
    return data;
  }
};

struct Seen {
  std::vector<std::pair<unsigned long, int>> states; // GlobalID, link state
  std::vector<QString> sounds;
  COfflineCheck::Effects Effects() {
    return {[this](CDeviceBase* camera, int state) {
              states.push_back({camera->GetGlobalID(), state});
            },
            [this](const QString& file, int seconds) {
              sounds.push_back(file + QString::number(seconds));
            }};
  }
};

} // namespace

TEST(OfflineCheck, TheNextCameraIsTheFirstLaterOneNotPingedWithinTheInterval) {
  const std::vector<PingCandidate> cameras = {{1, 0}, {2, 9000}, {3, 5000}};
  for (const auto& [last, now, next] : std::vector<std::tuple<unsigned long, unsigned long, int>>{
           {0, 10000, 0},  // the first of the list
           {1, 10000, 2},  // camera 2 was pinged 1 s ago
           {1, 14000, 1},  // now its time has come
           {3, 99000, -1}, // none after the greatest GlobalID
       })
    EXPECT_EQ(PickNextPing(cameras, last, now, 5000), next) << last << " " << now;
}

TEST(OfflineCheck, AResultShowsThePingedCameraAndHandsOnTheNext) {
  MessageRecorder window;
  COfflineCheck check(window.GetSafeHwnd());
  Camera first(1, "127.0.0.1", 1), second(2, "192.0.2.1", 1);
  const TDeviceCache::DeviceList cameras = {&first, &second};
  Seen seen;
  check.OnPingResult(0, cameras, 40, 100000, seen.Effects());
  EXPECT_TRUE(seen.states.empty()) << "nothing was pinged yet";
  EXPECT_TRUE(check.PingActive());
  EXPECT_EQ(check.PingHost(), "127.0.0.1");
  EXPECT_EQ(first.GetLastPingTick(), 100000u);

  check.OnPingResult(1, cameras, 40, 100500, seen.Effects());
  check.OnPingResult(0, cameras, 40, 101000, seen.Effects());
  EXPECT_EQ(seen.states, (std::vector<std::pair<unsigned long, int>>{{1, kLinkStateOnline},
                                                                     {2, kLinkStateOffline}}));
  EXPECT_EQ(seen.sounds, std::vector<QString>{"offline.wav7"});
  EXPECT_EQ(check.PingHost(), "") << "every camera was pinged";

  check.OnPingResult(1, {}, 40, 102000, seen.Effects());
  EXPECT_FALSE(check.PingActive()) << "no camera: the check rests";
}

TEST(OfflineCheck, TheThreadPingsEachCameraInTurn) {
  IcmpSocket probe;
  if (!probe.Open({IcmpSocketKind::Raw, IcmpSocketKind::Datagram}, 1))
    GTEST_SKIP() << "neither a raw ICMP socket nor a ping socket here: " << std::strerror(errno);
  probe.Close();
  MessageRecorder window;
  COfflineCheck check(window.GetSafeHwnd());
  Camera first(1, "127.0.0.1", 0), second(2, "127.0.0.2", 0), third(3, "192.0.2.1", 1);
  const TDeviceCache::DeviceList cameras = {&first, &second, &third};
  Seen seen;
  ASSERT_TRUE(check.Start());
  EXPECT_FALSE(check.Start());
  QElapsedTimer timer;
  timer.start();
  size_t handled = 0;
  const auto allShown = [&] {
    for (; handled < window.messages.size(); ++handled) {
      const MessageRecorder::Message& m = window.messages[handled];
      EXPECT_EQ(m.message, WM_PING_RESULT);
      check.OnPingResult(int(m.wParam), cameras, 40, 1000000 + 1000 * unsigned(handled),
                         seen.Effects());
    }
    return seen.states.size() == 3;
  };
  ASSERT_TRUE(WaitUntil(allShown, 15000));
  EXPECT_LT(timer.elapsed(), 15000) << "each ping ends within its time-out";
  EXPECT_EQ(seen.states,
            (std::vector<std::pair<unsigned long, int>>{
                {1, kLinkStateOnline}, {2, kLinkStateOnline}, {3, kLinkStateOffline}}));
  EXPECT_EQ(seen.sounds, std::vector<QString>{"offline.wav7"});
  check.Stop();
  EXPECT_FALSE(check.Running());
}
