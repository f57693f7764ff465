// The failure count of an address, with checks under way counted as failures until they end.
#include "servers/LoginBackoff.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kGuesser = "10.0.0.1";

TEST(LoginBackoff, ChecksUnderWayCountLikeFailures) {
  LoginBackoff backoff;
  for (int i = 0; i < kBackoffFailures; ++i)
    ASSERT_TRUE(backoff.BeginCheck(kGuesser, 0)) << i;
  EXPECT_FALSE(backoff.BeginCheck(kGuesser, 0)) << "no sixth check while five run";
  EXPECT_FALSE(backoff.IsBlocked(kGuesser, 0)) << "a remembered login still passes";
  EXPECT_TRUE(backoff.BeginCheck("10.0.0.2", 0)) << "other addresses are not held back";
  backoff.EndCheck(kGuesser, 10, false);
  EXPECT_TRUE(backoff.BeginCheck(kGuesser, 20)) << "a success frees its place";
  for (int i = 0; i < kBackoffFailures; ++i)
    backoff.EndCheck(kGuesser, 30, true);
  EXPECT_TRUE(backoff.IsBlocked(kGuesser, 30));
  EXPECT_FALSE(backoff.BeginCheck(kGuesser, 30 + kBackoffWindowMs - 1));
  EXPECT_TRUE(backoff.BeginCheck(kGuesser, 30 + kBackoffWindowMs)) << "failures expire";
}

TEST(LoginBackoff, FailuresAndChecksAddUp) {
  struct Case {
    int failures;   // ended as failures at time 0
    int running;    // begun and not ended
    std::int64_t at; // when the next check asks
    bool allowed;
  };
  const Case cases[] = {
      {0, 4, 0, true},
      {1, 3, 0, true},
      {1, 4, 0, false},
      {3, 2, 0, false},
      {4, 0, 0, true},
      {4, 1, 0, false},
      {4, 1, kBackoffWindowMs, true}, // the failures expired; one check runs
  };
  for (const Case& c : cases) {
    LoginBackoff backoff;
    for (int i = 0; i < c.failures; ++i) {
      ASSERT_TRUE(backoff.BeginCheck(kGuesser, 0));
      backoff.EndCheck(kGuesser, 0, true);
    }
    for (int i = 0; i < c.running; ++i)
      ASSERT_TRUE(backoff.BeginCheck(kGuesser, 0));
    EXPECT_EQ(backoff.BeginCheck(kGuesser, c.at), c.allowed)
        << c.failures << " failures, " << c.running << " running, at " << c.at;
  }
}

} // namespace
