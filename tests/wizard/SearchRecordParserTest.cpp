// The records of the wizard's LAN search as the network gives them, well-formed, malformed and
// oversized, and the rows and login rules made of them.
#include "devadmin/SearchRecordParser.h"
#include "adapters/LanSearchSdk.h"
#include "wizard/WizardLoginProbes.h"

#include <QtEndian>

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds search records byte by byte and checks what the parsers make of them: which they refuse,
// where they cut a text, and which rows and login rules follow. PutLe writes a number low byte
// first and PutText writes raw bytes, both at fixed offsets in a zero-filled buffer that already
// has its full length. Packet, A5 and A6 use them to make a good record, which the tests then
// shorten, overwrite or join. The parsed SearchDeviceInfo is often checked through SearchRowTexts,
// whose cells are row number, kind, login status, name, address, web port, data port and MAC.
void PutLe(QByteArray& b, int offset, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i)
    b[offset + i] = char((value >> (8 * i)) & 0xFF);
}

// Replaces as many bytes as it writes, so the offsets behind the text stay put. It adds no NUL; a
// text ends only because the buffer was zeroed.
void PutText(QByteArray& b, int offset, const QByteArray& text) {
  b.replace(offset, text.size(), text);
}

// An own-SDK packet of a device.
QByteArray Packet(std::uint32_t size, std::uint32_t type = 1, std::uint32_t tag = 0x3404324) {
  QByteArray p(108, '\0');
  PutLe(p, 0, size, 4);
  PutLe(p, 4, tag, 4);
  PutText(p, 8, "192.168.1.20");
  PutLe(p, 24, 6036, 2);
  PutLe(p, 26, 8080, 2);
  p[28] = 4;
  PutText(p, 30, "Hall");
  PutLe(p, 64, type, 4);
  PutText(p, 80, QByteArray::fromHex("0A1B2C3D4E5F"));
  p[88] = 1;
  // Mask and gateway are raw address bytes in network order, not little-endian numbers. Read as
  // memory on a little-endian machine, FF FF FF 00 becomes 0x00FFFFFF.
  PutText(p, 96, QByteArray::fromHex("FFFFFF00"));
  PutText(p, 100, QByteArray::fromHex("C0A80101"));
  PutText(p, 104, QByteArray::fromHex("08080808"));
  return p;
}

// The stated size decides whether the tail of the packet is read. The MAC starts at offset 80, so
// a size of 80 leaves MAC, mask and gateway zero, while 81 already brings in all three. A stated
// 100000 is accepted with only 108 bytes present, but 40 real bytes are refused although the
// header says 108.
TEST(SearchRecordParserTest, OwnSdkPacketsAreReadOrRefused) {
  struct Case {
    const char* what;
    QByteArray packet;
    bool accepted;
    int kind;
    const char* mac;
    std::uint32_t mask; // network order bytes FF FF FF 00 read as memory
  } cases[] = {
      {"whole packet", Packet(108), true, kSearchKindVezidivu, "0A:1B:2C:3D:4E:5F", 0x00FFFFFFu},
      {"a DVR", Packet(108, 3700), true, kSearchKindDvr, "0A:1B:2C:3D:4E:5F", 0x00FFFFFFu},
      {"80 bytes: no MAC, mask or gateway", Packet(80), true, kSearchKindVezidivu,
       "00:00:00:00:00:00", 0},
      {"81 bytes", Packet(81), true, kSearchKindVezidivu, "0A:1B:2C:3D:4E:5F", 0x00FFFFFFu},
      {"size larger than the bytes", Packet(100000), true, kSearchKindVezidivu, "0A:1B:2C:3D:4E:5F",
       0x00FFFFFFu},
      {"wrong tag", Packet(108, 1, 0x12345678), false, 0, "", 0},
      {"size 0", Packet(0), false, 0, "", 0},
      {"too short for its fields", Packet(108).left(40), false, 0, "", 0},
      {"empty", QByteArray(), false, 0, "", 0},
  };
  for (const Case& c : cases) {
    SearchDeviceInfo record;
    NETWORK_MODIFY_INFO net;
    QString why;
    ASSERT_EQ(ParseSearchPacket(c.packet, &record, &net, &why), c.accepted) << c.what;
    if (!c.accepted) {
      // A refusal has to give its reason; the other outputs are not looked at in that case.
      EXPECT_FALSE(why.isEmpty()) << c.what;
      continue;
    }
    EXPECT_EQ(record.kind, c.kind) << c.what;
    EXPECT_EQ(SearchMacText(record), c.mac) << c.what;
    EXPECT_EQ(record.ip, "192.168.1.20");
    EXPECT_EQ(record.name, "Hall");
    EXPECT_EQ(record.dataPort, 6036u);
    EXPECT_EQ(record.webPort, 8080u);
    EXPECT_EQ(record.channels, 4);
    // inet_addr returns network byte order, so the address is kept in the same form as the mask.
    EXPECT_EQ(net.ip, ::inet_addr("192.168.1.20"));
    EXPECT_EQ(net.dataPort, 6036u);
    EXPECT_EQ(net.webPort, 8080u);
    EXPECT_STREQ(net.name, "Hall");
    EXPECT_EQ(net.mask, c.mask) << c.what;
    // Gateway and mask come together: both are set or both are zero.
    EXPECT_EQ(net.gateway != 0, c.mask != 0) << c.what;
  }
}

// The address fills bytes 8 to 23 and the name bytes 30 to 61, leaving no NUL inside either field.
// A reader that looked for the NUL would run on into the port or the bytes after the name.
TEST(SearchRecordParserTest, PacketTextsStayInsideTheirFields) {
  QByteArray p = Packet(108);
  p.replace(8, 16, QByteArray(16, '9'));  // IP without its NUL
  p.replace(30, 32, QByteArray(32, 'N')); // name without its NUL
  SearchDeviceInfo record;
  NETWORK_MODIFY_INFO net;
  // The reason pointer may be null here, as the packet is accepted.
  ASSERT_TRUE(ParseSearchPacket(p, &record, &net, nullptr));
  EXPECT_EQ(record.ip, QString(16, '9'));
  EXPECT_EQ(record.name, QString(32, 'N'));
  // A length of 32 means net.name also has room for a terminator after a full field.
  EXPECT_EQ(std::strlen(net.name), 32u);
}

// The name comes from the name scope, else from the hardware scope, else it stays empty and the
// answer still counts. A name that is too long is cut, but an address that is too long refuses the
// whole answer, as do empty scopes or an empty address list.
TEST(SearchRecordParserTest, OnvifAnswersGiveServiceAddressAndName) {
  const QByteArray address = "http://192.168.1.64:8080/onvif/device_service";
  struct Case {
    QByteArray scopes, xaddrs;
    bool accepted;
    const char* name;
  } cases[] = {
      {"onvif://www.onvif.org/name/Gate onvif://www.onvif.org/hardware/HW1", address, true, "Gate"},
      {"onvif://www.onvif.org/hardware/HW1 onvif://www.onvif.org/type/video", address, true, "HW1"},
      {"onvif://www.onvif.org/location/x", address, true, ""},
      {"onvif://www.onvif.org/name/" + QByteArray(100, 'L'), address, true,
       "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"},
      {"onvif://www.onvif.org/name/Gate", address + " http://[fe80::1]/onvif", true, "Gate"},
      {"", address, false, ""},
      {"onvif://www.onvif.org/name/Gate", "", false, ""},
      {"onvif://www.onvif.org/name/Gate", "http://" + QByteArray(300, 'h') + "/x", false, ""},
  };
  for (const Case& c : cases) {
    ONVIF_FOUND_ENTRY entry;
    ASSERT_EQ(ParseOnvifAnswer(c.scopes, c.xaddrs, &entry), c.accepted) << c.scopes.constData();
    if (!c.accepted)
      continue;
    // This also holds for the case with two addresses: only the first one, up to the space, is
    // kept.
    EXPECT_EQ(QByteArray(entry.serviceAddress), address);
    EXPECT_STREQ(entry.net.name, c.name);
  }
}

// The host is found only between the scheme and a following slash, so an address without a path
// gives an empty host. A port that is out of range, such as 99999, or not a number falls back to
// 80 and the host is kept.
TEST(SearchRecordParserTest, ServiceAddressGivesHostAndPort) {
  struct Case {
    const char* address;
    const char* host;
    int port;
  } cases[] = {
      {"http://192.168.1.64/onvif/device_service", "192.168.1.64", 80},
      {"http://192.168.1.64:8080/onvif/device_service", "192.168.1.64", 8080},
      {"http://192.168.1.64:99999/onvif", "192.168.1.64", 80},
      {"http://192.168.1.64:abc/onvif", "192.168.1.64", 80},
      {"192.168.1.64", "", 80},
      {"http://192.168.1.64", "", 80},
      {"/", "", 80},
      {"", "", 80},
  };
  for (const Case& c : cases) {
    QString host;
    // Starts at 0 so that an expected 80 proves the function wrote the port itself.
    int port = 0;
    OnvifServiceHostPort(c.address, &host, &port);
    EXPECT_EQ(host, c.host) << c.address;
    EXPECT_EQ(port, c.port) << c.address;
  }
}

// One 156-byte A5 record: address as text at 0, data port at 16, channel count at 20, MAC as text
// at 56 and name at 96.
QByteArray A5(const QByteArray& name, const QByteArray& ip = "10.0.0.5") {
  QByteArray r(156, '\0');
  PutText(r, 0, ip);
  PutLe(r, 16, 37777, 4);
  r[20] = 2;
  PutText(r, 56, "aa:bb:cc:dd:ee:0f");
  PutText(r, 96, name);
  return r;
}

TEST(SearchRecordParserTest, A5RecordsSkipIpcNamesAndDropTheZlPrefix) {
  // Three whole records and 155 further bytes, one short of a fourth record.
  const QByteArray bytes = A5("ZL_CAM1") + A5("IPC_X") + A5("Door") + QByteArray(155, 'x');
  const QList<SearchDeviceInfo> records = ParseA5Records(bytes);
  ASSERT_EQ(records.size(), 2) << "the IPC record and the partial one are left out";
  EXPECT_EQ(records[0].name, "CAM1");
  EXPECT_EQ(records[1].name, "Door");
  // The 80 is not among the bytes A5 sets, and the MAC, given in small letters, is shown in
  // capitals. The status cell is empty because no login check has run.
  EXPECT_EQ(SearchRowTexts(records[0], 1),
            QStringList({"1", "A5", "", "CAM1", "10.0.0.5", "80", "37777", "AA:BB:CC:DD:EE:0F"}));
  EXPECT_EQ(records[0].channels, 2);
  // 200 good records go in and 100 come out.
  EXPECT_EQ(ParseA5Records(A5("x").repeated(200)).size(), 100) << "at most a buffer's worth";
}

// One 144-byte A6 record. Unlike A5 it holds the address as four raw bytes, so 0A 00 01 06 at
// offset 64 stands for 10.0.1.6.
QByteArray A6(const QByteArray& ip, std::uint32_t port) {
  QByteArray r(144, '\0');
  PutText(r, 0, "Yard");
  PutText(r, 64, ip);
  PutLe(r, 80, port, 4);
  PutText(r, 109, QByteArray(35, 'M')); // runs past its 32-byte field to the end
  return r;
}

TEST(SearchRecordParserTest, A6RecordsNeedAddressAndPort) {
  const QByteArray address = QByteArray::fromHex("0A000106");
  const QList<SearchDeviceInfo> records = ParseA6Records(
      A6(address, 34567) + A6(address, 0) + A6(QByteArray(4, '\0'), 34567) + A6(address, 1));
  ASSERT_EQ(records.size(), 2);
  // The record has a single port, which fills both port cells, and the MAC text stops after 32 of
  // the 35 letters.
  EXPECT_EQ(SearchRowTexts(records[0], 3),
            QStringList({"3", "A6", "", "Yard", "10.0.1.6", "34567", "34567", QString(32, 'M')}));
  EXPECT_EQ(records[1].dataPort, 1u);
}

// No name is set in the information, and the row shows A3 in the name cell as well as in the kind
// cell.
TEST(SearchRecordParserTest, IpCameraInformationIsListedAsA3) {
  IPC_SEARCH_INFO info{};
  info.dataPort = 8200;
  info.httpPort = 81;
  std::memset(info.mac, 'm', sizeof info.mac); // no NUL within the MAC's 32 characters
  std::strcpy(info.ip, "10.0.0.18");
  const SearchDeviceInfo r = ParseIpcInfo(info);
  EXPECT_EQ(SearchRowTexts(r, 1),
            QStringList({"1", "A3", "", "A3", "10.0.0.18", "81", "8200", QString(32, 'm')}));
}

// Hex digits are read in pairs and a missing digit counts as 0, so "abc" gives AB and then C0. A
// pair that is not hex gives 00 and reading goes on after it. Missing bytes become 00, and
// whatever follows the sixth byte is ignored.
TEST(SearchRecordParserTest, MacTextsAreReadWithinTheirEnd) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"aa:bb:cc:dd:ee:ff", "AA:BB:CC:DD:EE:FF"},
      {"AABBCCDDEEFF", "AA:BB:CC:DD:EE:FF"},
      {"a", "A0:00:00:00:00:00"},
      {"abc", "AB:C0:00:00:00:00"},
      {"zz:11", "00:11:00:00:00:00"},
      {"", "00:00:00:00:00:00"},
      {"11:22:33:44:55:66:77:88", "11:22:33:44:55:66"},
  };
  for (const Case& c : cases) {
    SearchDeviceInfo r;
    r.mac = ParseMacText(c.text);
    EXPECT_EQ(SearchMacText(r), c.expected) << c.text;
  }
}

TEST(SearchRecordParserTest, RowsCutLongTextsAndLabelKinds) {
  SearchDeviceInfo r;
  // A code outside the label table below, so the kind cell has to stay empty.
  r.kind = 0x1234;
  r.ip = QString(40, '1');
  r.name = QString(80, 'n');
  const QStringList texts = SearchRowTexts(r, 7);
  EXPECT_EQ(texts[1], "");
  // The 80-character name is cut to 63 and the 40-character address to 29.
  EXPECT_EQ(texts[3].size(), 63);
  EXPECT_EQ(texts[4].size(), 29);
  struct Kind {
    int code;
    const char* label;
  } kinds[] = {{0x1100, "DVS"},      {0x1101, "IPCAMERA"}, {0x1102, "DECODER"},
               {0x1103, "VEZIDIVU"}, {0x1104, "DVR"},      {0x1105, "A5"},
               {0x1106, "ONVIF"},    {0x1107, "A3"},       {0x1108, "A6"}};
  for (const Kind& k : kinds)
    EXPECT_EQ(SearchKindLabel(k.code), k.label);
  // Filter 0 lets a kind through without comparing it, any other value has to match exactly, and
  // -1 is no second way to say "all".
  EXPECT_TRUE(PassesKindFilter(0, kSearchKindA6));
  EXPECT_TRUE(PassesKindFilter(kSearchKindA6, kSearchKindA6));
  EXPECT_FALSE(PassesKindFilter(kSearchKindDvr, kSearchKindA6));
  EXPECT_FALSE(PassesKindFilter(-1, kSearchKindA6));
  // These are stored device types, not search kinds, and have names of their own: 256 is A4 here
  // but ONVIF in the results. Types 64, 128 and 288 share A1.
  const std::pair<int, const char*> added[] = {{64, "A1"}, {16, "A2"}, {18, "A3"},  {256, "A4"},
                                               {20, "A5"}, {22, "A6"}, {128, "A1"}, {288, "A1"}};
  for (const auto& [type, label] : added)
    EXPECT_EQ(AddedDeviceTypeLabel(type), label) << type;
}

// Several kinds share the Zelk probe, and the family number tells A3, A5 and A6 apart. An empty
// kind, or one without a rule such as DECODER, falls back to TestZelk with family 0.
TEST(SearchRecordParserTest, LoginRulesByKindAndOutcomeTexts) {
  struct Case {
    const char* kind;
    WizardProbe probe;
    int family;
    const char* password;
  } cases[] = {
      {"VEZIDIVU", WizardProbe::Zelk, 0, "qorte"}, {"DVR", WizardProbe::HiDvr, 0, "907135"},
      {"A3", WizardProbe::Zelk, 18, "907135"},     {"ONVIF", WizardProbe::Onvif, 0, "907135"},
      {"A5", WizardProbe::Zelk, 20, ""},           {"A6", WizardProbe::Zelk, 22, ""},
      {"", WizardProbe::TestZelk, 0, "qorte"},     {"DECODER", WizardProbe::TestZelk, 0, "qorte"},
  };
  for (const Case& c : cases) {
    const WizardLoginRule rule = LoginRuleForKind(c.kind);
    EXPECT_EQ(rule.probe, c.probe) << c.kind;
    EXPECT_EQ(rule.family, c.family) << c.kind;
    EXPECT_EQ(rule.user, "qorte") << c.kind;
    EXPECT_EQ(rule.password, c.password) << c.kind;
  }
  // Success and a refusal by the device each have their own text. Any other failure gets 11302,
  // even one that left the error at 0.
  EXPECT_EQ(LoginOutcomeTextId(TRUE, 0), 11299);
  EXPECT_EQ(LoginOutcomeTextId(FALSE, kLoginRefusedByDevice), 11301);
  EXPECT_EQ(LoginOutcomeTextId(FALSE, -3), 11302);
  EXPECT_EQ(LoginOutcomeTextId(FALSE, 0), 11302);
}

} // namespace
