// The off-line check: which camera is pinged next, what a result shows, the ping thread's rounds
// (with a ping of the test's own, so no host outside decides) and the real ping on loopback.
#include "events/OfflineCheck.h"

#include "device/DeviceBase.h"
#include "device/tree/TreeNodeOps.h"
#include "platform/IcmpSocket.h"
#include "support/MessageRecorder.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Drives the off-line check step by step. PickNextPing chooses a camera from the last GlobalID and
// the ping ticks; OnPingResult credits a result to the camera pinged before and hands out the next
// host; a thread pings that host and posts the outcome to the window as WM_PING_RESULT, which
// leads back to OnPingResult. The tests pass in the ticks by hand and record states and sounds
// through the Effects callbacks, so arguments and not real time decide which camera is due. The
// last test sends a real ping, to loopback.
class Camera : public CDeviceBase {
public:
  Camera(unsigned long id, const QString& host, int offlineSound) : CDeviceBase(Data(id, host)) {
    SetProcDeviceOffline(offlineSound);
  }

private:
  // Static because it runs before the base class is constructed. The sound file and ring time are
  // fixed, so a recorded sound reads offline.wav7.
  static _tagDEV_DATA Data(unsigned long id, const QString& host) {
    _tagDEV_DATA data;
    data.GlobalID = id;
    data.HostName = host;
    data.SoundFile = QStringLiteral("offline.wav");
    data.RingTime = 7;
    return data;
  }
};

struct OfflineSeen {
  std::vector<std::pair<unsigned long, int>> states; // GlobalID, link state
  std::vector<QString> sounds;
  // The callbacks capture this, so the object must outlive the call they are passed to. File and
  // seconds are joined into one string to compare them together.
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

// The result is an index into the list, not a GlobalID, or -1. A camera is due once now minus its
// last tick reaches the interval of 5000: at 10000 camera 3, pinged at 5000, is just due while
// camera 2, pinged at 9000, is not, so after camera 1 index 2 is chosen.
TEST(OfflineCheck, TheNextCameraIsTheFirstLaterOneNotPingedWithinTheInterval) {
  const std::vector<PingCandidate> cameras = {{1, 0}, {2, 9000}, {3, 5000}};
  const std::vector<PingCandidate> fresh = {{1, 8000}, {2, 9000}};
  struct Case {
    const std::vector<PingCandidate>* list;
    unsigned long last, now;
    int next;
  };
  for (const Case& c : std::vector<Case>{
           {&cameras, 0, 10000, 0}, // the first of the list
           {&cameras, 1, 10000, 2}, // camera 2 was pinged 1 s ago
           {&cameras, 1, 14000, 1}, // now its time has come
           {&cameras, 3, 99000, 0}, // past the greatest GlobalID the round starts again
           {&cameras, 2, 9400, 0},  // camera 3 is not due, the first is
           {&fresh, 2, 10000, -1},  // none is due
           {&fresh, 0, 13000, 0},   //
       })
    EXPECT_EQ(PickNextPing(*c.list, c.last, c.now, 5000), c.next) << c.last << " " << c.now;
}

TEST(OfflineCheck, AResultShowsThePingedCameraAndHandsOnTheNext) {
  MessageRecorder window;
  COfflineCheck check(window.GetSafeHwnd());
  Camera first(1, "cam-a.invalid", 1), second(2, "cam-b.invalid", 1);
  const TDeviceCache::DeviceList cameras = {&first, &second};
  OfflineSeen seen;
  // No ping precedes this first call, so its 0 marks no camera as offline; the call serves to pick
  // camera 1 and stamp it with the tick.
  check.OnPingResult(0, cameras, 40, 100000, seen.Effects());
  EXPECT_TRUE(seen.states.empty()) << "nothing was pinged yet";
  EXPECT_TRUE(check.PingActive());
  EXPECT_EQ(check.PingHost(), "cam-a.invalid");
  EXPECT_EQ(first.GetLastPingTick(), 100000u);

  check.OnPingResult(1, cameras, 40, 100500, seen.Effects());
  // The 0 belongs to camera 2, handed out by the call before. Camera 1 was pinged 1000 ticks ago,
  // too recently with an argument of 40, so no next host is set.
  check.OnPingResult(0, cameras, 40, 101000, seen.Effects());
  EXPECT_EQ(seen.states, (std::vector<std::pair<unsigned long, int>>{{1, kLinkStateOnline},
                                                                     {2, kLinkStateOffline}}));
  // Both cameras were created with 1 for the off-line sound, but just the one that did not answer
  // plays it.
  EXPECT_EQ(seen.sounds, std::vector<QString>{"offline.wav7"});
  EXPECT_EQ(check.PingHost(), "") << "every camera was pinged";
  check.OnPingResult(0, cameras, 40, 101500, seen.Effects());
  EXPECT_EQ(seen.states.size(), 2u) << "an idle round shows no camera";

  check.OnPingResult(1, {}, 40, 102000, seen.Effects());
  EXPECT_FALSE(check.PingActive()) << "no camera: the check rests";
}

TEST(OfflineCheck, TheThreadPingsEachCameraInTurnAndStartsAgain) {
  MessageRecorder window;
  // The ping thread appends to the list under this lock. Both are declared before check, so they
  // are destroyed after it and its ping function never refers to dead objects.
  std::mutex lock;
  std::vector<QByteArray> pinged;
  COfflineCheck check(window.GetSafeHwnd(), [&](const QByteArray& host) {
    std::lock_guard guard(lock);
    pinged.push_back(host);
    return host != "cam-c.invalid";
  });
  Camera first(1, "cam-a.invalid", 0), second(2, "cam-b.invalid", 0), third(3, "cam-c.invalid", 1);
  const TDeviceCache::DeviceList cameras = {&first, &second, &third};
  OfflineSeen seen;
  // The work happens in the condition: PingRound does one round and returns false when the loop is
  // to end.
  const auto rounds = [&check] {
    while (check.PingRound()) {
    }
  };
  ASSERT_TRUE(check.Start(rounds));
  // A second Start is refused while the thread is running.
  EXPECT_FALSE(check.Start(rounds));
  size_t handled = 0;
  unsigned long now = 1000000;
  // Handles the messages that came in since the last poll; handled keeps its value between polls,
  // so none is processed twice. Handling a result gives the thread its next host, so this has to
  // happen inside the wait or the rounds would stall.
  const auto shown = [&](size_t count) {
    for (; handled < window.messages.size(); ++handled) {
      const MessageRecorder::Message& m = window.messages[handled];
      EXPECT_EQ(m.message, WM_PING_RESULT);
      // The tick moves on by 600 per message. Three results after its first ping camera 1 is 1800
      // ticks old, which is enough with an argument of 1, so the round starts again.
      check.OnPingResult(int(m.wParam), cameras, 1, now += 600, seen.Effects());
    }
    return seen.states.size() >= count;
  };
  ASSERT_TRUE(WaitUntil([&] { return shown(4); }, 15000));
  check.Stop();
  EXPECT_FALSE(check.Running());
  using States = std::vector<std::pair<unsigned long, int>>;
  // More than four results may have been handled when the wait ends, so only the first four are
  // compared.
  EXPECT_EQ(States(seen.states.begin(), seen.states.begin() + 4), (States{{1, kLinkStateOnline},
                                                                          {2, kLinkStateOnline},
                                                                          {3, kLinkStateOffline},
                                                                          {1, kLinkStateOnline}}));
  EXPECT_EQ(seen.sounds.front(), "offline.wav7");
  std::lock_guard guard(lock);
  EXPECT_EQ(std::vector<QByteArray>(pinged.begin(), pinged.begin() + 4),
            (std::vector<QByteArray>{"cam-a.invalid", "cam-b.invalid", "cam-c.invalid",
                                     "cam-a.invalid"}));
}

TEST(OfflineCheck, TheLoopbackHostAnswersTheRealPing) {
  // Raw ICMP sockets usually need privileges and ping sockets depend on system settings, so the
  // test first tries to open either kind and skips itself if both fail.
  IcmpSocket probe;
  if (!probe.Open({IcmpSocketKind::Raw, IcmpSocketKind::Datagram}, 1))
    GTEST_SKIP() << "neither a raw ICMP socket nor a ping socket here: " << std::strerror(errno);
  probe.Close();
  EXPECT_TRUE(COfflineCheck::HostAnswers("127.0.0.1"));
}
