// The running program against the simulator, steered with "devsim --send" as an operator would:
// a playing device whose link is dropped for longer than its session retries goes offline and
// comes back with its video by itself once the device answers again; alarms raised on the device
// reach the action server, a repeat within 10 s dropped.
#include "AutoLoginHome.h"
#include "DemoSimulator.h"
#include "ProgramRun.h"

#include "shell/DemoDevices.h"

#include <gtest/gtest.h>

TEST(LinkLossWholeProgram, ADroppedDeviceGoesOfflineAndPlaysAgainAndAlarmsAreThrottled) {
  const quint16 control = FreePort();
  ASSERT_NE(control, 0);
  DemoSimulator sim(control);
  ASSERT_TRUE(sim.Serving()) << sim.Output().toStdString();
  TempHome home;
  ASSERT_TRUE(SeedAutoLoginAdministrator(home, "admin-pw"));

  ProgramRun run(home, {}, sim.DemoArguments());
  ASSERT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
  const QString entrance = kDemoDeviceNames[0];
  const QString playing = QString("%1 1 linked").arg(entrance); // its window plays
  ASSERT_TRUE(run.Reached(QString("CMainFrame: %1 online").arg(entrance)))
      << run.Trace().toStdString();
  ASSERT_TRUE(run.Reached(playing)) << run.Trace().toStdString();

  // Alarms: the second motion alarm of the channel within 10 s is dropped; video loss passes.
  for (const char* alarm : {"motion", "motion", "videoloss"})
    sim.Send(QString("alarm %1 1 %2").arg(sim.Address(0), alarm));
  ASSERT_TRUE(run.Reached("Alarm 40003 of ")) << run.Trace().toStdString();
  WaitUntil([] { return false; }, 500);
  ASSERT_TRUE(run.Reached("Alarm 40003 of "));
  EXPECT_EQ(run.Trace().count("Alarm 40001 of "), 1) << run.Trace().toStdString();

  // Longer than the session's five attempts two seconds apart.
  const int playedBefore = int(run.Trace().count(playing));
  sim.Send(QString("drop %1 25000").arg(sim.Address(0)));
  ASSERT_TRUE(run.Reached("MSG_LINK_RECONNECT", 20000)) << run.Trace().toStdString();
  ASSERT_TRUE(run.Reached(QString("CMainFrame: %1 link failed").arg(entrance), 30000))
      << run.Trace().toStdString();
  const int onlineBefore = int(run.Trace().count(QString("CMainFrame: %1 online").arg(entrance)));
  EXPECT_TRUE(WaitUntil(
      [&] {
        run.Reached("\n", 10);
        return run.Trace().count(QString("CMainFrame: %1 online").arg(entrance)) > onlineBefore &&
               run.Trace().count(playing) > playedBefore;
      },
      60000))
      << run.Trace().toStdString();
}
