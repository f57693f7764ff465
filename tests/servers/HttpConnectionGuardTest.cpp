// When the guard ends a connection: a head late past its deadline however it trickles, a head or
// reply with nothing moving for the idle time-out, a reply moving on average only after several,
// and never a request the handler holds.
#include "servers/HttpConnectionGuard.h"

#include <gtest/gtest.h>

namespace {

TEST(HttpConnectionGuard, EndsLateHeadsAndStillConnectionsOnly) {
  using P = HttpConnectionPhase;
  const HttpGuardTimes times{60000, 30000};
  const std::uint64_t paced = 6 << 20; // what a client pacing at 100 KB/s takes in a minute
  const struct {
    const char* what;
    HttpConnectionState state;
    std::int64_t nowMs;
    bool overdue;
  } cases[] = {
      {"head trickling within its deadline", {P::Head, 0, 29000}, 29999, false},
      {"head trickling at its deadline", {P::Head, 0, 29999}, 30000, true},
      {"head that stopped, before the idle time-out", {P::Head, 0, 1000}, 20000, false},
      {"reply whose bytes drain", {P::Reply, 0, 599000, 1000, 100}, 600000, false},
      {"reply long past the head deadline", {P::Reply, 0, 100000, 1000, 100}, 150000, false},
      {"reply never read, a minute still", {P::Reply, 0, 1000, 1000, 0}, 61000, true},
      {"reply read at first, then a minute still", {P::Reply, 0, 2000, 1000, 65536}, 62000, true},
      {"paced reply, pausing for two minutes", {P::Reply, 0, 60000, 1000, paced}, 180000, false},
      {"paced reply, still for four idle times", {P::Reply, 0, 60000, 1000, paced}, 300000, true},
      {"handler busy for ever", {P::Handling, 0, 0}, 10000000, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HttpConnectionOverdue(c.state, c.nowMs, times), c.overdue) << c.what;
  const HttpGuardTimes none{0, 0};
  EXPECT_FALSE(HttpConnectionOverdue({P::Head, 0, 0}, 10000000, none)) << "no limits set";
  EXPECT_FALSE(HttpConnectionOverdue({P::Reply, 0, 0}, 10000000, none)) << "no limits set";
  EXPECT_TRUE(HttpConnectionOverdue({P::Head, 0, 0}, 60000, {60000, 0})) << "idle only";
}

} // namespace
