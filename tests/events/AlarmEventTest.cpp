// Alarm messages into alarm events: one event per channel with its type, trigger, texts and
// source, the channel walk's limits, and the throttle that the action server applies.
#include "device/SubChannelTable.h"
#include "device/VornChannel.h"
#include "events/ActionServer.h"
#include "events/AlarmEvent.h"
#include "foundation/LanTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A device of any type whose channels are listed in a table.
class TestDevice : public CIDevice {
public:
  TestDevice(int type, const QString& host, long port, UINT number) {
    SetDevType(type);
    SetHostName(host);
    SetRTSPPort(port);
    SetChannelNumber(number);
  }
  CIDevice* GetSubChannel(int index) const override { return channels_.Get(index); }
  long SetSubChannel(CIDevice* channel, int index) override {
    return channels_.Set(channel, index);
  }

private:
  TSubChannelTable channels_;
};

struct Fixture {
  explicit Fixture(int type, int count = 4, UINT number = 7)
      : device(type, "10.1.2.3", 8200, number) {
    for (int i = 0; i < count; ++i) {
      _tagDEV_DATA record;
      record.ChannelNumber = UINT(i + 1);
      record.GlobalID = 100 + i;
      for (int kind = 0; kind < 4; ++kind)
        record.TriggerID[kind] = UINT(10 * (i + 1) + kind);
      auto channel = std::make_unique<CVornChannel>(&record);
      channel->SetParentDevice(&device);
      device.SetSubChannel(channel.get(), i);
      channels.push_back(std::move(channel));
    }
    device.SetChannelCount(count);
  }
  TestDevice device;
  std::vector<std::unique_ptr<CVornChannel>> channels;
};

constexpr std::int64_t kNow = 1767600000;

} // namespace

TEST(AlarmEvents, EachAlarmMessageHasItsTypeKindTextAndSourceForm) {
  struct Row {
    UINT message;
    int type, kind, textId;
    const char* firstSource; // of channel 1 of a four-channel device numbered 7
  };
  const Row rows[] = {
      {600, 40007, 6, 10704, "10.1.2.3_8200_ch007"},
      {602, 40008, 10, 10702, "10.1.2.3_8200_ch007"},
      {604, 40009, 8, 10703, "10.1.2.3_8200_ch007"},
      {2089, 40001, 0, 10705, "10.1.2.3_8200_ch01"},
      {2091, 40003, 2, 10707, "10.1.2.3_8200_ch001"},
      {2092, 40002, 1, 10706, "10.1.2.3_8200_ch007"},
  };
  for (const Row& row : rows) {
    Fixture f(DEVTYPE_VORN);
    std::vector<ALARM_EVENT> events;
    ASSERT_TRUE(BuildAlarmEvents(row.message, &f.device, "operator", kNow, &events))
        << row.message;
    ASSERT_EQ(events.size(), 4u) << row.message;
    for (size_t i = 0; i < 4; ++i) {
      const ALARM_EVENT& e = events[i];
      EXPECT_EQ(e.GlobalID, 100 + i) << row.message;
      EXPECT_EQ(e.AlarmType, row.type) << row.message;
      // The channels' kinds 6, 8 and 10 are read but never set: trigger 0.
      const int trigger = row.kind < 4 ? int(10 * (i + 1) + row.kind) : 0;
      EXPECT_EQ(e.TriggerID, trigger) << row.message;
      EXPECT_EQ(e.TypeText, GetLanText(row.textId).left(31)) << row.message;
      EXPECT_EQ(e.UserName, "operator");
      EXPECT_EQ(e.time, kNow);
    }
    EXPECT_EQ(events[0].Source, row.firstSource) << row.message;
  }
}

// 2090 names every channel's host and port with the posted object's number and a note.
TEST(AlarmEvents, TheSecondMotionFormCarriesThePostedNumberOnEveryChannel) {
  Fixture f(DEVTYPE_VORN, 4, 9);
  std::vector<ALARM_EVENT> events;
  ASSERT_TRUE(BuildAlarmEvents(2090, &f.device, "op", kNow, &events));
  ASSERT_EQ(events.size(), 4u);
  for (const ALARM_EVENT& e : events)
    EXPECT_EQ(e.Source, "10.1.2.3_8200_ch09 " + GetLanText(11104));
}

// A channel posted by itself names its parent's host and port with its own number.
TEST(AlarmEvents, AChannelObjectIsItsOwnOnlyChannel) {
  Fixture f(DEVTYPE_VORN, 2);
  for (UINT message : {600u, 2089u, 2091u}) {
    std::vector<ALARM_EVENT> events;
    ASSERT_TRUE(BuildAlarmEvents(message, f.channels[1].get(), "op", kNow, &events));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].GlobalID, 101u);
    EXPECT_TRUE(events[0].Source.startsWith("10.1.2.3_8200_ch0")) << events[0].Source.toStdString();
  }
}

TEST(AlarmEvents, TheChannelWalkEndsAtItsLimits) {
  struct Row {
    const char* what;
    int type, count;
    UINT message;
    size_t events;
    bool complete;
  };
  const Row rows[] = {
      {"no channels", DEVTYPE_VORN, 0, 2089, 0, false},
      {"33 channels", DEVTYPE_VORN, 33, 2089, 0, false},
      {"32 channels", DEVTYPE_VORN, 32, 2089, 32, true},
      {"600 of a DVR that is no channel", DEVTYPE_DVR, 4, 600, 0, false},
      {"2089 of a DVR", DEVTYPE_DVR, 4, 2089, 4, true},
      {"2089 of a TopSee", DEVTYPE_TOPSEE, 2, 2089, 2, true},
      {"2089 of an XM device", DEVTYPE_XM, 2, 2089, 0, false},
      {"a message of no alarm", DEVTYPE_VORN, 2, 601, 0, false},
  };
  for (const Row& row : rows) {
    Fixture f(row.type, std::min(row.count, 32));
    f.device.SetChannelCount(row.count);
    std::vector<ALARM_EVENT> events;
    EXPECT_EQ(BuildAlarmEvents(row.message, &f.device, "op", kNow, &events), row.complete)
        << row.what;
    EXPECT_EQ(events.size(), row.events) << row.what;
  }
}

// Events of the channels before a missing one stay.
TEST(AlarmEvents, AMissingSubChannelKeepsTheEventsBeforeIt) {
  Fixture f(DEVTYPE_VORN, 4);
  f.device.SetSubChannel(nullptr, 2);
  std::vector<ALARM_EVENT> events;
  EXPECT_FALSE(BuildAlarmEvents(2089, &f.device, "op", kNow, &events));
  EXPECT_EQ(events.size(), 2u);
}

TEST(AlarmEvents, LongTextsAreCutToTheirFields) {
  ALARM_EVENT e;
  e.SetUserName(QString(100, 'u'));
  e.SetSource(QString(400, 's'));
  e.SetTypeText(QString(50, 't'));
  EXPECT_EQ(e.UserName.size(), 63);
  EXPECT_EQ(e.Source.size(), 254);
  EXPECT_EQ(e.TypeText.size(), 31);
  const ALARM_EVENT disk = DiskFullEvent("op", kNow);
  EXPECT_EQ(disk.AlarmType, 40005);
  EXPECT_EQ(disk.TriggerID, -1);
  EXPECT_EQ(disk.GlobalID, 0u);
  EXPECT_EQ(disk.Source, GetLanText(10710).left(254));
}

// Judged by the events' own times, per channel and alarm type.
TEST(AlarmThrottle, TenSecondsPerChannelAndAlarmType) {
  struct Step {
    unsigned long id;
    int type;
    std::int64_t time;
    bool passes;
  };
  const Step steps[] = {
      {1, 40001, 1000, true},  // first of its key
      {1, 40001, 1009, false}, // 9 s later
      {1, 40003, 1009, true},  // another type, same second
      {2, 40001, 1009, true},  // another channel
      {1, 40001, 1010, true},  // 10 s after the kept one, which it replaces
      {1, 40001, 1019, false}, // 9 s after the replacement
      {1, 40001, 1010, false}, // the same time as the kept one
      {1, 40001, 1005, false}, // clock set back
      {1, 40001, 1020, true},
      {0, 40005, 5, true}, // disk full: a key of its own
      {0, 40005, 14, false},
  };
  TAlarmThrottle throttle;
  for (const Step& s : steps) {
    ALARM_EVENT e;
    e.GlobalID = s.id;
    e.AlarmType = s.type;
    e.time = s.time;
    EXPECT_EQ(throttle.Accept(e), s.passes) << s.id << " " << s.type << " at " << s.time;
  }
  EXPECT_EQ(throttle.Keys(), 4u) << "one kept event per key";
}
