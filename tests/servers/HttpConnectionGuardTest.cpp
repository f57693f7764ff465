#include "servers/HttpConnectionGuard.h"

#include <gtest/gtest.h>

// Two connections an address, a second as a whole. Verdicts: K keep, R refuse, C cut.
TEST(HttpConnectionGuard, AnAddressHoldsAFewConnectionsEachForABoundedTime) {
  const HttpLimits limits{2, 5000, 1000};
  const struct {
    const char* name;
    std::vector<WatchedConnection> connections;
    qint64 nowMs;
    const char* verdicts;
  } cases[] = {
      {"the newest beyond the limit", {{1, "a", 0}, {2, "a", 0}, {3, "a", 0}}, 10, "KKR"},
      {"newest by the system's order", {{9, "a", 0}, {2, "a", 0}, {5, "a", 0}}, 10, "RKK"},
      {"each address its own", {{1, "a", 0}, {2, "b", 0}, {3, "a", 0}, {4, "b", 0}}, 10, "KKKK"},
      {"refused and cut ones no longer count",
       {{1, "a", 0, true}, {2, "a", 0, true}, {3, "a", 0}, {4, "a", 0}},
       10,
       "KKKK"},
      {"a new one beside those held", {{1, "a", 0}, {2, "a", 0}, {3, "a", 900}}, 950, "KKR"},
      {"at the deadline", {{1, "a", 0}, {2, "a", 1}}, 1000, "CK"},
      {"cut once", {{1, "a", 0, true}}, 5000, "K"},
  };
  for (const auto& c : cases) {
    std::string got;
    for (const ConnectionVerdict v : JudgeConnections(c.connections, c.nowMs, limits))
      got += v == ConnectionVerdict::Keep ? 'K' : v == ConnectionVerdict::Refuse ? 'R' : 'C';
    EXPECT_EQ(got, c.verdicts) << c.name;
  }
}
