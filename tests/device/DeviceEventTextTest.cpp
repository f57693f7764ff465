// The text of a device's event, as the log keeps it and the pop-up shows it: its parts stand
// apart, and the log query still finds the row by the device's "host_port".
#include "device/DeviceEventText.h"

#include <gtest/gtest.h>

TEST(DeviceEventText, ThePartsStandApartAndTheHostAndPortStayWhole) {
  const struct {
    const char* operation;
    const char* name;
    const char* host;
    int port;
    const char* detail;
    const char* text;
  } cases[] = {
      {"Video connection lost", "Gate", "10.0.0.5", 8200, "",
       "Video connection lost Gate (10.0.0.5_8200)"},
      {"Record file begun", "Gate", "127.0.62.2", 8200, "/rec/Gate/2026_01_05/P_01/08_00_00.asf",
       "Record file begun Gate (127.0.62.2_8200): /rec/Gate/2026_01_05/P_01/08_00_00.asf"},
      {"Video connection lost", "ONVIF_127.0.62.14_18064",
       "http://127.0.62.14:18064/onvif/device_service", 8554, "",
       "Video connection lost ONVIF_127.0.62.14_18064 (http://127.0.62.14:18064/onvif/"
       "device_service_8554)"},
      {"Snapshot saved", "%1 %2", "::1", 554, "",
       "Snapshot saved %1 %2 (::1_554)"}, // no placeholders
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = DeviceEventText(c.operation, c.name, c.host, c.port, c.detail);
    EXPECT_EQ(text, c.text);
    EXPECT_TRUE(text.contains(QString("%1_%2").arg(c.host).arg(c.port))) << "the query's filter";
  }
  EXPECT_EQ(NamedEventText("Recording started", "Gate", "/rec/a.asf"),
            "Recording started Gate: /rec/a.asf");
}
