// The running program against the simulator: an armed device's alarm runs its linkage plan. The
// channel's window plays from the start; motion marks it, records the channel and takes a
// picture, and the alarm is written to table Alarm; a repeat within 10 s does nothing.
#include "AutoLoginHome.h"
#include "DemoSimulator.h"
#include "ProgramRun.h"

#include "shell/DemoDevices.h"
#include "support/FilesBelow.h"

#include <gtest/gtest.h>

TEST(AlarmLinkageWholeProgram, AlarmsOfAnArmedDeviceRunTheirPlans) {
  const quint16 control = FreePort();
  ASSERT_NE(control, 0);
  DemoSimulator sim(control);
  ASSERT_TRUE(sim.Serving()) << sim.Output().toStdString();
  TempHome home;
  {
    const auto db = SeedAutoLoginAdministrator(home, "admin-pw");
    ASSERT_TRUE(db);
    ASSERT_TRUE(KeepNoDiskReserve());
    qint64 area = 0, dev = 0;
    ASSERT_TRUE(
        db->Insert("insert into AreaMng(AreaName,ParentAreaID) values('Site',0)", {}, &area));
    ASSERT_TRUE(db->Insert(
        "insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,ChannelNum,LoginName,"
        "LoginPsw,IsDefence) values(?,?,?,?,?,?,?,?,?,?)",
        {area, QString(kDemoDeviceNames[0]), sim.Address(0), sim.DataPort(), 80, kDemoDeviceType, 1,
         "qorte", "qorte", 1},
        &dev));
    ASSERT_TRUE(db->Execute("insert into ChannelMng(DevID,ChNo,ChName,StreamType,TriggerID_md) "
                            "values(?,1,'Door',0,1)",
                            {dev}));
    ASSERT_TRUE(
        db->Execute("update [Trigger] set AlarmRec=1, AlarmRecTime=20, AlarmCapture=1 where ID=1"));
  }

  ProgramRun run(home);
  ASSERT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
  ASSERT_TRUE(run.Reached("CMainFrame: Entrance online")) << run.Trace().toStdString();
  ASSERT_TRUE(run.Reached("Door linked")) << run.Trace().toStdString();
  sim.Send(QString("alarm %1 1 motion").arg(sim.Address(0)));
  sim.Send(QString("alarm %1 1 motion").arg(sim.Address(0)));
  ASSERT_TRUE(run.Reached("StartAlarmRecord:")) << run.Trace().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return !FilesBelow(home.dir(), "*.jpg").isEmpty(); }, 20000))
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
