// The device-information look-up: the request it sends, the reply read in the order of its
// elements, the replies it refuses, and no request without a service host or a dot.
#include "devadmin/DeviceDomainInfo.h"
#include "foundation/LoopbackHttpServer.h"
#include "platform/SettingsStore.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {
// The look-up returns 0 for a reply without this declaration, so the bodies meant to be read are
// put behind it.
const QByteArray kXml = "<?xml version=\"1.0\" ?>";
}

TEST(DeviceDomainInfo, ElementsAreReadInTheirOrder) {
  // "keep", 7 and 9 are the values preset before parsing. Where a case expects them, the parser
  // must not have written the field.
  struct Case {
    const char* what;
    QByteArray body;
    const char* status;
    const char* ip;
    int dataPort;
    int p2pSupport;
    const char* p2pId;
    const char* info;
  } cases[] = {
      {"all in order",
       "<DeviceInfo DeviceInfo=\"cam\"><status>ok</status><ip>192.0.2.7</ip><webport>81</webport>"
       "<dataport>8201</dataport><deviceSN>SN9</deviceSN><p2psupport>support</p2psupport>"
       "<p2ptype>2</p2ptype><p2pid>VZ-1234</p2pid></DeviceInfo>",
       "ok", "192.0.2.7", 8201, 1, "VZ-1234", "cam"},
      {"unknown domain stops after the status",
       "<DeviceInfo><status>domainnotexist</status><ip>192.0.2.7</ip></DeviceInfo>",
       "domainnotexist", "keep", 7, 9, "keep", ""},
      {"p2p elements before ip stay unread",
       "<DeviceInfo><status>ok</status><p2pid>VZ-9</p2pid><ip>192.0.2.8</ip>"
       "<dataport>9000</dataport></DeviceInfo>",
       "ok", "192.0.2.8", 9000, 9, "keep", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceDomainInfo reply{};
    std::strcpy(reply.IP, "keep");
    std::strcpy(reply.P2PID, "keep");
    reply.DataPort = 7;
    reply.P2PSupport = 9;
    // Elements are taken in one forward pass. In the third case the p2pid stands before the ip and
    // is passed over, while the dataport behind the ip is read as 9000. The word "support" becomes
    // 1, and an absent p2psupport leaves the 9.
    ASSERT_TRUE(ParseDeviceInfoReply(kXml + c.body, &reply));
    EXPECT_STREQ(reply.Status, c.status);
    EXPECT_STREQ(reply.IP, c.ip);
    EXPECT_EQ(reply.DataPort, c.dataPort);
    EXPECT_EQ(reply.P2PSupport, c.p2pSupport);
    EXPECT_STREQ(reply.P2PID, c.p2pId);
    EXPECT_STREQ(reply.Text, c.info);
  }
  DeviceDomainInfo kept{};
  kept.WebPort = 5;
  EXPECT_FALSE(ParseDeviceInfoReply("<Other/>", &kept));
  EXPECT_FALSE(ParseDeviceInfoReply("not xml <", &kept));
  EXPECT_EQ(kept.WebPort, 5) << "a failed reading leaves the reply as it was";
  DeviceDomainInfo reply{};
  // An overlong value is no failure: the 300 digits are cut so that the terminating zero still
  // fits into the field.
  ASSERT_TRUE(ParseDeviceInfoReply(
      "<DeviceInfo><status>ok</status><ip>" + QByteArray(300, '9') + "</ip></DeviceInfo>", &reply));
  EXPECT_EQ(strlen(reply.IP), sizeof reply.IP - 1) << "cut to the field";
}

TEST(DeviceDomainInfo, LooksUpAtTheServiceHostOfTheDomain) {
  TempHome home;
  LoopbackHttpServer server;
  // "cam7.0.0.1" with the prefix "127" names the service host 127.0.0.1.
  SettingsStore::setValue(kDeviceInfoPrefixKey, "127");
  // The look-up takes its port from the settings, which leads it to the loopback server's own
  // port.
  SettingsStore::setValue(kDeviceInfoPortKey, server.Port());
  struct Case {
    const char* what;
    QByteArray reply;
    // 1 means that an answer with status 200 and an XML declaration arrived, not that a device was
    // found. The last case returns 1 with an empty status, so a caller has to read Status as well.
    int result;
    const char* status;
  } cases[] = {
      {"an answer",
       "HTTP/1.1 200 OK\r\n\r\n" + kXml +
           "<DeviceInfo><status>ok</status><dataport>8300</dataport></DeviceInfo>",
       1, "ok"},
      {"no XML declaration", "HTTP/1.1 200 OK\r\n\r\n<DeviceInfo><status>ok</status></DeviceInfo>",
       0, ""},
      {"status 404", "HTTP/1.1 404 Not Found\r\n\r\n" + kXml + "<DeviceInfo/>", 0, ""},
      {"no DeviceInfo", "HTTP/1.1 200 OK\r\n\r\n" + kXml + "<Other/>", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.Serve(c.reply);
    DeviceDomainInfo reply{};
    // The scheme is dropped first. The label before the first dot becomes the name in the request
    // body, and the rest, ".0.0.1", is joined to the prefix to form the host.
    EXPECT_EQ(GetDeviceInfoByDomain("http://cam7.0.0.1", &reply), c.result);
    EXPECT_STREQ(reply.Status, c.status);
    EXPECT_TRUE(server.Request().endsWith("\r\n\r\nname=cam7")) << server.Request().toStdString();
    EXPECT_TRUE(server.Request().startsWith("POST /getdevinfo.aspx "));
  }
  // Both keys are removed again so that they do not steer a later look-up.
  SettingsStore::remove(kDeviceInfoPortKey);
  SettingsStore::remove(kDeviceInfoPrefixKey);
}

TEST(DeviceDomainInfo, NothingIsAskedWithoutServiceHostOrDomain) {
  TempHome home;
  DeviceDomainInfo reply{};
  // The two halves are tried singly: first a domain with a dot but no prefix, then a prefix but a
  // domain without a dot. Either lack alone ends the look-up with 0.
  SettingsStore::remove(kDeviceInfoPrefixKey);
  EXPECT_EQ(GetDeviceInfoByDomain("cam.example.test", &reply), 0);
  SettingsStore::setValue(kDeviceInfoPrefixKey, "info");
  EXPECT_EQ(GetDeviceInfoByDomain("nodot", &reply), 0);
  DOMAIN_DEVICE_INFO out;
  EXPECT_EQ(LookUpDomainDevice("nodot", &out), 0);
  SettingsStore::remove(kDeviceInfoPrefixKey);
}
