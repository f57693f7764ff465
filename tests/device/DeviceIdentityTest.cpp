/*
 * Checks the plain data that identifies a device: the defaults and copying of its record, the
 * splitting of underscore-separated ids, the guid texts and the GlobalID counter. URID splits any
 * text without judging it, whereas ParseObjectGuid accepts only the exact form that the guid
 * writers produce. The GlobalID test relies on a counter shared by the whole process, so no other
 * test in the executable may draw from it first.
 */
#include "device/DeviceIdentity.h"
#include "device/DeviceData.h"
#include "device/URID.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Fields with a default other than zero or empty come first. The -1 fields need it because 0 could
// be a real index.
TEST(DeviceData, FreshRecordHasTheDefaults) {
  const _tagDEV_DATA d;
  EXPECT_EQ(d.DevType, DEVTYPE_CHANNEL);
  EXPECT_EQ(d.ProtocolType, 1);
  EXPECT_EQ(d.HTTPPort, 80);
  EXPECT_EQ(d.RTSPPort, 8200);
  EXPECT_EQ(d.RingTime, 30);
  EXPECT_EQ(d.P2PTimeOut, 3);
  EXPECT_EQ(d.GroupSeq, -1);
  EXPECT_EQ(d.WndIndex, -1);
  EXPECT_EQ(d.MapVideoWndIndex, -1);

  for (UINT v : {d.DevID, d.ParentID, d.ChannelNumber, d.ParentRegionID, d.RecScheduleID, d.GroupID,
                 d.VtduID, d.DefenceScheduleID, d.TriggerID[0], d.TriggerID[1], d.TriggerID[2],
                 d.TriggerID[3]})
    EXPECT_EQ(v, 0u);
  // The casts bring fields of different types to one type, which a braced list in a range-for
  // requires.
  for (long v : {long(d.ChannelCount), long(d.HostNameType), long(d.StreamType), long(d.Reserved1),
                 long(d.Reserved2), long(d.DevModel), d.BackgroundRecord, long(d.MapPinID),
                 long(d.MapPlay), long(d.IsDefence), long(d.OnLine), long(d.ProcOffline)})
    EXPECT_EQ(v, 0);
  for (int v : d.Extra)
    EXPECT_EQ(v, 0);
  EXPECT_EQ(d.GlobalID, 0u);
  EXPECT_EQ(d.LastPingTick, 0u);
  for (const QString* text : {&d.HostName, &d.DeviceName, &d.DeviceDesc, &d.UserName, &d.Password,
                              &d.Describe, &d.DeviceGuid, &d.SoundFile, &d.P2PID, &d.Mac})
    EXPECT_TRUE(text->isEmpty());
}

// Covers a text and an array element, since a record sharing either would let one device's change
// show up in another.
TEST(DeviceData, CopiesAreIndependent) {
  _tagDEV_DATA a;
  a.DeviceName = u"Gate"_s;
  a.TriggerID[2] = 7;
  _tagDEV_DATA b = a;
  b.DeviceName = u"Yard"_s;
  b.TriggerID[2] = 9;
  EXPECT_EQ(a.DeviceName, u"Gate"_s);
  EXPECT_EQ(a.TriggerID[2], 7u);
}

// Whatever follows the second underscore stays in the third part, so "a_b_c_d" ends in "c_d".
// Missing parts are empty, and even an empty text counts as parsed.
TEST(URID, SplitsAtTheFirstTwoUnderscores) {
  struct Case {
    const char* text;
    const char* first;
    const char* second;
    const char* third;
  };
  const Case cases[] = {
      {"64_12", "64", "12", ""}, {"2_12_57", "2", "12", "57"}, {"abc", "abc", "", ""},
      {"1_", "1", "", ""},       {"2_12_", "2", "12", ""},     {"a_b_c_d", "a", "b", "c_d"},
      {"", "", "", ""},          {"_x", "", "x", ""},
  };
  for (const Case& c : cases) {
    URID id;
    EXPECT_FALSE(id.IsParsed());
    ASSERT_TRUE(id.Parse(c.text));
    EXPECT_TRUE(id.IsParsed());
    EXPECT_EQ(id.GetFirst(), c.first) << c.text;
    EXPECT_EQ(id.GetSecond(), c.second) << c.text;
    EXPECT_EQ(id.GetThird(), c.third) << c.text;
    EXPECT_EQ(id.GetWhole(), c.text);
  }
}

// A shorter text must clear the parts left by a longer one. A null pointer returns false and
// leaves the last parsed text in place.
TEST(URID, ReparsingReplacesEveryPartAndNullIsRefused) {
  URID id;
  id.Parse("2_12_57");
  id.Parse("64");
  EXPECT_EQ(id.GetSecond(), "");
  EXPECT_EQ(id.GetThird(), "");
  EXPECT_FALSE(id.Parse(nullptr));
  EXPECT_EQ(id.GetWhole(), "64");
}

// "2_12_57" sorts before "64_12" because '2' comes before '6'.
TEST(URID, ComparesByTheWholeText) {
  URID a, b, c;
  a.Parse("2_12_57");
  b.Parse("2_12_57");
  c.Parse("64_12");
  const URID copy = c;
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  EXPECT_TRUE(a < c);
  EXPECT_FALSE(c < a);
  EXPECT_TRUE(copy == c);
  EXPECT_EQ(copy.GetFirst(), "64");
}

// Devices and areas give type and id; a channel gives 2, its device's id and its own.
TEST(ObjectGuid, TextsOfDevicesAreasAndChannels) {
  EXPECT_EQ(DeviceGuidText(DEVTYPE_VORN, 12), u"64_12"_s);
  EXPECT_EQ(DeviceGuidText(DEVTYPE_GENERIC, 3), u"-1_3"_s);
  EXPECT_EQ(AreaGuidText(7), u"32_7"_s);
  EXPECT_EQ(ChannelGuidText(12, 57), u"2_12_57"_s);
}

// Type 2 needs three parts and other types exactly two, so "2_12" and "64_12_5" both fail.
// ChannelID is 0 when there is no third part.
TEST(ObjectGuid, ParsesWhatItWritesAndRefusesAnythingElse) {
  struct Good {
    const char16_t* text;
    int type;
    UINT devId;
    UINT channelId;
  };
  // Includes the largest 32-bit id, 4294967295; one more is refused below.
  const Good good[] = {
      {u"64_12", 64, 12, 0}, {u"32_7", 32, 7, 0},   {u"2_12_57", 2, 12, 57},
      {u"-1_3", -1, 3, 0},   {u"288_0", 288, 0, 0}, {u"1_4294967295", 1, 4294967295u, 0},
  };
  for (const Good& g : good) {
    const auto guid = ParseObjectGuid(QString::fromUtf16(g.text));
    ASSERT_TRUE(guid) << QString::fromUtf16(g.text).toStdString();
    EXPECT_EQ(guid->Type, g.type);
    EXPECT_EQ(guid->DevID, g.devId);
    EXPECT_EQ(guid->ChannelID, g.channelId);
  }
  // Signs, leading zeros, spaces, a trailing newline and full-width digits are refused, so one
  // object cannot have two spellings. A minus is accepted only in the type.
  const char16_t* bad[] = {
      u"",          u"64",     u"64_",     u"_12",           u"64_12_", u"2_12",    u"64_12_5",
      u"2_12_57_1", u"a_12",   u"64_x",    u"64 _12",        u"64_ 12", u"+64_12",  u"064_12",
      u"64_012",    u"64_-12", u"2_12_-5", u"64_4294967296", u"64__12", u"64_12\n", u"６４_12",
  };
  for (const char16_t* text : bad)
    EXPECT_FALSE(ParseObjectGuid(QString::fromUtf16(text)))
        << QString::fromUtf16(text).toStdString();
}

TEST(GlobalID, FirstIsTwoThenCountsUp) {
  // Nothing else in this executable asks for a GlobalID, so this is the first call.
  EXPECT_EQ(NextGlobalID(), 2u);
  // Each call advances the counter, so repeating this test in the same process would not start at
  // 2 again.
  EXPECT_EQ(NextGlobalID(), 3u);
  EXPECT_EQ(NextGlobalID(), 4u);
}
