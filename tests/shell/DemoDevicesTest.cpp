// The places of the simulated devices a command line names ("--demo-at", "--search-at"), and the
// demo devices as every add stores them.
#include "shell/DemoDevices.h"

#include "events/DiskServer.h"
#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "shell/LocalDatabase.h"
#include "shell/ShellFixture.h"
#include "support/Invariants.h"

#include <gtest/gtest.h>

namespace {

TEST(DemoDevicesTest, PlacesComeFromTheCommandLineOrStandAtTheDemosOwn) {
  const struct {
    QStringList arguments;
    QString address; // empty: no place
    int port;
  } cases[] = {
      {{"--demo-at", "127.63.0.2:41000"}, "127.63.0.2", 41000},
      {{"--demo-at", "127.0.0.9:1", "--demo-at", "127.0.0.5:65535"}, "127.0.0.5", 65535},
      {{"--demo-at", "127.63.0.2"}, "", 0},
      {{"--demo-at", "127.63.0.2:0"}, "", 0},
      {{"--demo-at", "127.63.0.2:65536"}, "", 0},
      {{"--demo-at", "host.example:80"}, "", 0},
      {{"--demo-at", "::1:80"}, "", 0},
      {{"--demo-at"}, "", 0},
      {{"--demo"}, "", 0},
  };
  for (const auto& c : cases) {
    const auto place = SimulatorPlaceArgument(c.arguments, "--demo-at");
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    ASSERT_EQ(place.has_value(), !c.address.isEmpty());
    if (place) {
      EXPECT_EQ(place->address, c.address);
      EXPECT_EQ(place->port, c.port);
    }
  }
}

TEST(DemoDevicesTest, TheDevicesStandOnConsecutiveAddresses) {
  EXPECT_EQ(DemoAddress({"127.0.0.232", 1}, 0), "127.0.0.232");
  EXPECT_EQ(DemoAddress({"127.0.0.232", 1}, 2), "127.0.0.234");
  EXPECT_EQ(DemoAddress({"127.63.0.255", 1}, 1), "127.63.1.0");
}

} // namespace

// A demo device's name whose folder holds recordings (left by a device of that name that is gone)
// is left out as any add refuses it, unless the log tells the same camera recorded them all (the
// demo was deleted and comes again): then it is added with them. The recordings stay as they were.
TEST(DemoDevicesTest, ADemoNameWhoseFolderHoldsAnotherCamerasRecordingsIsLeftOut) {
  const QString recorded = "Record file begun Warehouse (%1): %2";
  const struct {
    const char* what;
    QString place; // of the log row that tells who recorded the file; empty: none does
    QStringList added;
  } cases[] = {
      {"the same camera's", "127.0.0.3_8200", {"Entrance", "Warehouse", "Parking"}},
      {"another camera's", "127.0.0.9_8200", {"Entrance", "Parking"}},
      {"an unknown camera's", "", {"Entrance", "Parking"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SeededHome home;
    CLanTable::Global().Load("LanTable-en.xml");
    const auto show = [](const QString& text, const QString&) {
      ADD_FAILURE() << text.toStdString();
    };
    const auto connection = CreateDatabase(home.path("SoftData.ini"), DatabasePassword(), show);
    ASSERT_TRUE(connection);
    ASSERT_TRUE(RunSqlScript(*connection, Folders::FindFile("SoftData_en.ini"), show));
    SetAppConnection(connection);
    const QString disk = home.path("C/"), normal = disk + "TavmoFile/REAL/Normal/";
    RECORD_CONFIG block;
    block.Disk[0] = disk;
    TDiskServer::Instance().OnRecordOptionsChanged(block, 0);
    NotePlantedRecordFile(normal.chopped(1));
    const QString recording = normal + "Warehouse/2026_01_05/P_01/10_00_00.asf";
    WriteFile(recording, "a camera gone since");
    if (!c.place.isEmpty())
      ExecuteInsert("insert into [Log](LogType,LogSubType,DETAIL) values(6,60101,?)",
                    {recorded.arg(c.place, recording)});

    EXPECT_EQ(AddDemoDevices(DefaultDemoPlace()), c.added.size());
    QStringList names;
    for (db::Recordset rs = OpenRecordset("SELECT ServerName FROM [DevMng] order by DevID");
         !rs.IsEOF(); rs.MoveNext())
      names << rs.Field("ServerName").toString();
    EXPECT_EQ(names, c.added);
    EXPECT_EQ(ReadFile(recording), "a camera gone since");
    TDiskServer::Instance().OnRecordOptionsChanged(RECORD_CONFIG{}, 0);
    SetAppConnection(nullptr);
  }
}
