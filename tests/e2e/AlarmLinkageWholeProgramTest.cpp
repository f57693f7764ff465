// The running program against the simulator: an armed device's alarm runs its linkage plan. The
// channel's window plays from the start; motion marks it, records the channel and takes a
// picture, and the alarm is written to table Alarm; a repeat within 10 s does nothing.
#include "AutoLoginHome.h"
#include "DemoSimulator.h"
#include "ProgramRun.h"

#include "shell/DemoDevices.h"
#include "support/FilesBelow.h"
#include "support/Invariants.h"

#include <gtest/gtest.h>

TEST(AlarmLinkageWholeProgram, AlarmsOfAnArmedDeviceRunTheirPlans) {
  const quint16 control = FreePort();
  ASSERT_NE(control, 0);
  DemoSimulator sim(control);
  ASSERT_TRUE(sim.Serving()) << sim.Output().toStdString();
  TempHome home;
  ASSERT_TRUE(SeedArmedHome(home, sim.Address(0), sim.DataPort(), 20, true));

  ProgramRun run(home);
  ASSERT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
  ASSERT_TRUE(run.Reached("CMainFrame: Entrance online")) << run.Trace().toStdString();
  ASSERT_TRUE(run.Reached("Door linked")) << run.Trace().toStdString();
  sim.Send(QString("alarm %1 1 motion").arg(sim.Address(0)));
  sim.Send(QString("alarm %1 1 motion").arg(sim.Address(0)));
  ASSERT_TRUE(run.Reached("StartAlarmRecord:")) << run.Trace().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return !FilesBelow(home.dir(), "*.bmp").isEmpty(); }, 20000))
      << run.Trace().toStdString();
  EXPECT_TRUE(WaitUntil(
      [&] {
        const QStringList records = FilesBelow(home.dir(), "*.asf");
        return !records.isEmpty() && QFileInfo(records[0]).size() > 0;
      },
      20000));
  ASSERT_TRUE(run.Reached("添加Alarm数据库")) << run.Trace().toStdString();
  EXPECT_EQ(run.Trace().count("添加Alarm数据库"), 1) << run.Trace().toStdString();
  EXPECT_EQ(run.Trace().count("Alarm 40001 of "), 1) << "the repeat within 10 s is dropped";
}
