// The device-information look-up: the reply's fields, and no request without a service host.
#include "devadmin/DeviceDomainInfo.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

TEST(DeviceDomainInfo, ReplyFieldsAreRead) {
  DeviceDomainInfo reply{};
  const QByteArray body = "<?xml version=\"1.0\" ?><DeviceInfo><status>ok</status>"
                          "<p2psupport>support</p2psupport><p2pid>VZ-1234</p2pid>"
                          "<p2ptype>2</p2ptype><ip>192.0.2.7</ip><webport>81</webport>"
                          "<dataport>8201</dataport><deviceSN>SN9</deviceSN></DeviceInfo>";
  ASSERT_TRUE(ParseDeviceInfoReply(body, &reply));
  EXPECT_STREQ(reply.Status, "ok");
  EXPECT_EQ(reply.P2PSupport, 1);
  EXPECT_STREQ(reply.P2PID, "VZ-1234");
  EXPECT_EQ(reply.P2PType, 2);
  EXPECT_STREQ(reply.IP, "192.0.2.7");
  EXPECT_EQ(reply.WebPort, 81);
  EXPECT_EQ(reply.DataPort, 8201);
  EXPECT_STREQ(reply.DeviceSN, "SN9");

  DeviceDomainInfo kept{};
  kept.WebPort = 5;
  EXPECT_FALSE(ParseDeviceInfoReply("<Other/>", &kept));
  EXPECT_FALSE(ParseDeviceInfoReply("not xml <", &kept));
  EXPECT_EQ(kept.WebPort, 5) << "a failed reading leaves the reply as it was";

  const QByteArray longId = "<DeviceInfo><p2pid>" + QByteArray(300, 'x') + "</p2pid></DeviceInfo>";
  ASSERT_TRUE(ParseDeviceInfoReply(longId, &reply));
  EXPECT_EQ(strlen(reply.P2PID), sizeof reply.P2PID - 1) << "cut to the field";
}

TEST(DeviceDomainInfo, NothingIsAskedWithoutServiceHostOrDomain) {
  DeviceDomainInfo reply{};
  SettingsStore::remove(kDeviceInfoPrefixKey);
  EXPECT_EQ(GetDeviceInfoByDomain("cam.example.test", &reply), 0);
  SettingsStore::setValue(kDeviceInfoPrefixKey, "info");
  EXPECT_EQ(GetDeviceInfoByDomain("nodot", &reply), 0);
  DOMAIN_DEVICE_INFO out;
  EXPECT_EQ(LookUpDomainDevice("nodot", &out), 0);
  SettingsStore::remove(kDeviceInfoPrefixKey);
}
