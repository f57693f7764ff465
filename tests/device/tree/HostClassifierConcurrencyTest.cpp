// The network steps of loading: every host is classified on a worker of its own, the UI thread's
// events keep flowing while it waits, and a host whose steps outlast the deadline keeps its stored
// type.
#include "device/HostClassifier.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Drives ClassifyHosts with fake resolve and probe steps and checks the answers, which come back
// in the order of the queries. The fakes count how many resolutions overlap, while a timer on the
// calling thread shows that its events still run. The second test checks the deadline of the
// resolving step itself.
TEST(HostClassifier, HostsAreClassifiedTogetherWhileTheUiTurns) {
  std::atomic<int> running{0}, most{0};
  HOST_SERVICES services;
  services.Resolve = [&](const QString& host) {
    const int now = ++running;
    // A failed exchange reloads seen, so a worker holding 2 stops once another has stored 3.
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    // 200 ms lets the resolutions overlap; 3000 ms outlasts the 1000 ms deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(host == "stuck.example" ? 3000 : 200));
    --running;
    return true;
  };
  services.Probe = [](const QString& host, int, const QString&, const QString&) {
    return host == "good.example" ? 1 : 0;
  };
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(20);
  const std::vector<HOST_QUERY> queries = {{64, "good.example", 1, "u", "p"},
                                           {64, "127.0.0.9", 1, "u", "p"},
                                           {16, "bad.example", 1, "u", "p"},
                                           {64, "stuck.example", 1, "u", "p"},
                                           {256, "onvif.example", 1, "u", "p"}};
  const auto out = ClassifyHosts(queries, services, 1000);
  ASSERT_EQ(out.size(), queries.size());
  EXPECT_EQ(out[0].Type, 64);
  EXPECT_EQ(out[0].HostNameType, 1);
  EXPECT_EQ(out[1].Type, 64);
  EXPECT_EQ(out[1].HostNameType, 0);
  EXPECT_EQ(out[2].Type, -1);
  EXPECT_EQ(out[3].Type, 64) << "past the deadline: the stored type";
  EXPECT_EQ(out[3].HostNameType, 0);
  EXPECT_EQ(out[4].Type, 256);
  EXPECT_EQ(most.load(), 3) << "the three domains resolve at the same time";
  // The stuck host stretches the wait towards 1000 ms, room for about 50 ticks of 20 ms.
  EXPECT_GE(ticks, 10) << "the UI thread's timers ran during the wait";
}

TEST(HostClassifier, ResolutionHasADeadline) {
  EXPECT_TRUE(ResolvesWithin("localhost", 3000));
  EXPECT_FALSE(ResolvesWithin("", 3000));
}
