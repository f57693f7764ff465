// The decisions of the search and back-connect pages: what a found row is stored as, which type
// the form shows a clicked row as, which row a removed device's address marks, the row texts, and
// the back-connect record as a calling device sends it (and as a hostile one might).
#include "devadmin/FoundDeviceRules.h"
#include "adapters/DevsimSearch.h"
#include "devadmin/ModifyNetwork.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

// Checks the rules that turn what a search or a calling device reports into the values that are
// stored, shown and marked. The same kind text goes into separate functions for storing a found
// device, showing a clicked row and taking a back-connect device, and their answers differ for
// some kinds. The record tests pass bytes, built by the simulator or by hand, through the parser
// and on into row texts.
TEST(FoundDeviceRulesTest, KindDecidesTypeNameAndFactoryLogin) {
  struct Case {
    const char* kind;
    FOUND_DEVICE_LOGIN want;
  };
  const Case cases[] = {
      {"VEZIDIVU", {64, "VEZIDIVU_10.0.0.5_8200", "qorte", "qorte"}},
      {"DVR", {16, "DVR_10.0.0.5_8200", "qorte", "907135"}},
      {"A3", {18, "A3_10.0.0.5_8200", "qorte", "907135"}},
      {"ONVIF", {256, "ONVIF_10.0.0.5_8080", "qorte", "907135"}},
      {"A5", {20, "A5_10.0.0.5_8200", "qorte", ""}},
      {"A6", {22, "A6_10.0.0.5_8200", "qorte", ""}},
      {"DVS", {4, "VEZIDIVU_10.0.0.5_8200", "qorte", "qorte"}},
      {"IPCAMERA", {4, "VEZIDIVU_10.0.0.5_8200", "qorte", "qorte"}},
      {"DECODER", {4, "VEZIDIVU_10.0.0.5_8200", "qorte", "qorte"}},
      {"", {4, "VEZIDIVU_10.0.0.5_8200", "qorte", "qorte"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The two ports differ so that the name shows which one was taken: ONVIF gets the last
    // argument, 8080, the other kinds 8200. DVS, IPCAMERA, DECODER and the empty kind have no type
    // of their own here and fall to 4.
    EXPECT_EQ(FoundDeviceLogin(c.kind, "10.0.0.5", "8200", "8080"), c.want);
  }
  // Back-connect: only the own devices get a class; both are named and logged in alike.
  EXPECT_EQ(BackConnectLogin("VEZIDIVU", "10.0.0.5", "8200"),
            (FOUND_DEVICE_LOGIN{64, "VEZIDIVU_10.0.0.5_8200", "qorte", "qorte"}));
  EXPECT_EQ(BackConnectLogin("", "10.0.0.5", "8200"),
            (FOUND_DEVICE_LOGIN{4, "VEZIDIVU_10.0.0.5_8200", "qorte", "qorte"}));
}

TEST(FoundDeviceRulesTest, FactoryLoginsAreSettings) {
  SettingsStore::setValue(QStringLiteral("Devices/RecorderPassword"), QStringLiteral("site-pw"));
  EXPECT_EQ(FoundDeviceLogin("DVR", "h", "1", "2").password, "site-pw");
  EXPECT_EQ(ClickedDevicePassword("DVR"), "site-pw");
  // The checks above are expectations, not assertions, so this line is reached even when they
  // fail. A setting left behind would change the DVR password the other tests expect.
  SettingsStore::remove(QStringLiteral("Devices/RecorderPassword"));
}

TEST(FoundDeviceRulesTest, ClickedRowTypeAndPassword) {
  struct Case {
    const char* kind;
    int type;
    const char* password;
  };
  // These are not the stored values: A3 shows as 64 though it is stored as 18, the empty kind as
  // 64 instead of 4, and A5 gets a password where storing leaves it empty.
  const Case cases[] = {{"VEZIDIVU", 64, "qorte"}, {"DVR", 16, "907135"}, {"ONVIF", 256, "qorte"},
                        {"A5", 20, "qorte"},       {"A6", 22, ""},        {"A3", 64, "qorte"},
                        {"", 64, "qorte"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(ClickedDeviceType(c.kind), c.type);
    EXPECT_EQ(ClickedDevicePassword(c.kind), c.password);
  }
}

TEST(FoundDeviceRulesTest, MarkedHostOfAddresses) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://192.168.1.9:80/onvif/device_service", "192.168.1.9"},
      {"http://192.168.1.9/onvif/device_service", ""}, // no port after the host: nothing
      {"192.168.1.9", "192.168.1.9"},
      {"short://a:1", "short://a:1"}, // 16 characters or fewer: the whole text
      {"", ""},
  };
  for (const auto& [address, host] : cases)
    EXPECT_EQ(MarkedHost(address), host) << address;
}

TEST(FoundDeviceRulesTest, RowTextsCutAndShowOneChannelForZero) {
  SearchDeviceInfo r;
  r.kind = kSearchKindVezidivu;
  // 80 and 40 characters exceed what a row shows; the texts are cut to 63 and 29.
  r.name = QString(80, 'n');
  r.ip = QString(40, '1');
  r.webPort = 80;
  r.dataPort = 8200;
  r.mac = {0xAA, 0xBB, 0xCC, 0x01, 0x02, 0x03};
  r.channels = 0;
  const QStringList texts = FoundRowTexts(r, 7);
  ASSERT_EQ(texts.size(), kFoundColumnCount);
  EXPECT_EQ(texts[kFoundNumber], "7");
  EXPECT_EQ(texts[kFoundKind], "VEZIDIVU");
  EXPECT_EQ(texts[kFoundName].size(), 63);
  EXPECT_EQ(texts[kFoundIp].size(), 29);
  EXPECT_EQ(texts[kFoundHttpPort], "80");
  EXPECT_EQ(texts[kFoundDataPort], "8200");
  EXPECT_EQ(texts[kFoundMac], "AA:BB:CC:01:02:03");
  EXPECT_EQ(texts[kFoundChannels], "1");
  r.kind = kSearchKindA6;
  r.macText = QStringLiteral("00-11-22-33-44-55");
  r.channels = 4;
  // r.mac still holds the earlier bytes, so this text can only come from macText.
  EXPECT_EQ(FoundRowTexts(r, 1)[kFoundMac], "00-11-22-33-44-55");
  EXPECT_EQ(FoundRowTexts(r, 1)[kFoundChannels], "4");
  r.kind = 0x1200;
  EXPECT_EQ(FoundRowTexts(r, 1)[kFoundKind], "");
}

TEST(FoundDeviceRulesTest, BackConnectRecordAsADeviceSendsIt) {
  devsim::DeviceInfo info;
  info.typeCode = 64;
  info.configKind = kBackConnectOwnKind;
  info.name = QStringLiteral("Gate");
  info.httpPort = 18080;
  info.dataPort = 8201;
  info.channels = 4;
  info.mac = QStringLiteral("00:1A:2B:3C:4D:5E");
  const QByteArray record = devsim::BackConnectRecord(QStringLiteral("10.1.2.3"), info);
  BACKCONNECT_DEVICE d;
  ASSERT_TRUE(ParseBackConnectRecord(record, &d));
  EXPECT_EQ(d.kindCode, kBackConnectOwnKind);
  const QStringList texts = BackConnectRowTexts(d, 3);
  EXPECT_EQ(texts, (QStringList{"3", "VEZIDIVU", "Gate", "10.1.2.3", "18080", "8201",
                                "00:1A:2B:3C:4D:5E", "4"}));
  info.configKind = 0;
  // Type code 16 belongs to the DVR kind in the search tables, yet with configKind 0 the row gets
  // no kind text.
  info.typeCode = 16;
  info.channels = 0;
  ASSERT_TRUE(
      ParseBackConnectRecord(devsim::BackConnectRecord(QStringLiteral("10.1.2.3"), info), &d));
  EXPECT_EQ(BackConnectRowTexts(d, 1)[kFoundKind], "");
  EXPECT_EQ(BackConnectRowTexts(d, 1)[kFoundChannels], "1");
}

TEST(FoundDeviceRulesTest, MalformedBackConnectRecords) {
  // A refused record must leave the caller's struct as it was; the name shows it.
  BACKCONNECT_DEVICE untouched;
  untouched.name = QStringLiteral("keep");
  BACKCONNECT_DEVICE d = untouched;
  // Too short for the data port at 88.
  EXPECT_FALSE(ParseBackConnectRecord(QByteArray(kBackConnectMinBytes - 1, '\x7f'), &d));
  EXPECT_EQ(d.name, "keep");
  EXPECT_FALSE(ParseBackConnectRecord(QByteArray(), &d));
  EXPECT_FALSE(ParseBackConnectRecord(QByteArray(200, 'x'), nullptr));
  // A name without its NUL stays inside its 32 bytes.
  QByteArray record(kBackConnectMinBytes, 'A');
  // Exactly the minimum length is accepted. Each byte is 'A', which is 65, hence the address and
  // the channel count below.
  ASSERT_TRUE(ParseBackConnectRecord(record, &d));
  EXPECT_EQ(d.name.size(), 32);
  EXPECT_EQ(d.ip, "65.65.65.65");
  EXPECT_EQ(d.channels, 65);
}

TEST(FoundDeviceRulesTest, NetworkOrderAddressTexts) {
  std::uint32_t address = 0;
  ASSERT_TRUE(ParseNetOrderAddress(QStringLiteral("192.168.1.20"), &address));
  // Looked at byte by byte, because the number itself differs between little-endian and big-endian
  // machines.
  const auto* b = reinterpret_cast<const std::uint8_t*>(&address);
  EXPECT_EQ(b[0], 192); // first octet first in memory
  EXPECT_EQ(b[3], 20);
  EXPECT_EQ(NetOrderAddressText(address), "192.168.1.20");
  for (const char* bad : {"", "1.2.3", "1.2.3.256", "1.2.3.4.5", "a.b.c.d", "1..2.3"}) {
    // Set anew for each text, so that a write by a refused one shows.
    std::uint32_t kept = 7;
    EXPECT_FALSE(ParseNetOrderAddress(QString::fromLatin1(bad), &kept)) << bad;
    EXPECT_EQ(kept, 7u);
  }
}
