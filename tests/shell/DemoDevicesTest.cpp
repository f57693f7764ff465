// The places of the simulated devices a command line names ("--demo-at", "--search-at").
#include "shell/DemoDevices.h"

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
