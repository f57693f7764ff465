// Where the stop of a PTZ release goes, by what its press is doing, and the press's turns.
#include "liveview/PtzPress.h"

#include <gtest/gtest.h>

using Road = PTZ_STOP_ROAD;

TEST(PtzPress, TheStopTakesThePlaceOfAPressNotSentGoesBesideOneSentAndQueuesAfterAnAnswer) {
  const struct {
    PTZ_PRESS::State state;
    Road road;
  } table[] = {{PTZ_PRESS::Waiting, Road::InPlace},
               {PTZ_PRESS::Sending, Road::Beside},
               {PTZ_PRESS::Sent, Road::Beside},
               {PTZ_PRESS::Done, Road::Queue}};
  for (const auto& row : table)
    EXPECT_EQ(PTZ_PRESS::StopRoad(row.state), row.road) << row.state;
}

TEST(PtzPress, AReleasedPressIsNeverSentAndASentOneLetsItsStopGo) {
  PTZ_PRESS replaced{PTZ_TARGET{}};
  EXPECT_EQ(replaced.Release(), Road::InPlace);
  EXPECT_EQ(replaced.Release(), Road::Queue) << "its place is taken once";
  EXPECT_FALSE(replaced.StartSending()) << "the worker sends the stop instead";
  replaced.WaitSent(); // nothing will be sent: no stop waits on it

  PTZ_PRESS pressed{PTZ_TARGET{}};
  EXPECT_TRUE(pressed.StartSending());
  EXPECT_EQ(pressed.Release(), Road::Beside);
  pressed.MarkSent();
  EXPECT_EQ(pressed.Now(), PTZ_PRESS::Sent);
  pressed.WaitSent();
  pressed.Finish();
  EXPECT_EQ(pressed.Now(), PTZ_PRESS::Done);
}
