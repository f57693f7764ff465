// The decisions behind the live-view tool bar, the shortcut bar and the preview window's commands:
// the connect road by type, the snapshot file name, the sound command's modes, the button sets of
// the pages, record all over several windows, and the timed capture's interval.
#include "device/DeviceTypes.h"
#include "device/LoginThreads.h"
#include "liveview/LiveBarRules.h"

#include <gtest/gtest.h>

// Connect road and auto-login are separate columns because neither can be derived from the other:
// both DEVTYPE_XM and DEVTYPE_DVS connect by channel, yet they differ in the second column.
TEST(LiveBarRules, ConnectTakesTheDeviceRoadOnlyForFamiliesWithChannelObjects) {
  struct Case {
    int type;
    ConnectRoad road;
    bool autoLogin; // the disconnect command's device road
  };
  const Case cases[] = {
      {DEVTYPE_AREA, ConnectRoad::None, false},
      {DEVTYPE_VORN, ConnectRoad::Device, true},
      {DEVTYPE_TUTKP2P, ConnectRoad::Device, true},
      {DEVTYPE_DVR, ConnectRoad::Device, true},
      {DEVTYPE_TOPSEE, ConnectRoad::Device, true},
      {DEVTYPE_ONVIF, ConnectRoad::Device, true},
      {DEVTYPE_ZHINUO, ConnectRoad::Device, true},
      // Auto-login types that connect by the channel road but disconnect by the device road.
      {DEVTYPE_XM, ConnectRoad::Channel, true},
      {DEVTYPE_LTP2P, ConnectRoad::Channel, true},
      {DEVTYPE_DVS, ConnectRoad::Channel, false},
      {DEVTYPE_GENERIC, ConnectRoad::Channel, false},
      {DEVTYPE_CHANNEL, ConnectRoad::Channel, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConnectRoadOf(c.type), c.road) << c.type;
    // Comparing with 0 first turns a non-zero result into true, so the test does not demand
    // exactly 1.
    EXPECT_EQ(IsAutoLoginType(c.type) != 0, c.autoLogin) << c.type;
  }
  // Both ends of the range are pinned: 1 and 32 pass, their neighbours 0 and 33 fail. The first
  // element names std::pair because the list's type is deduced from it.
  for (const auto& [count, ok] : {std::pair{0, false}, {1, true}, {32, true}, {33, false}, {-1, false}})
    EXPECT_EQ(IsChannelCountInRange(count), ok) << count;
}

TEST(LiveBarRules, SnapshotNamesFollowTheRuleAndKeepTheDeviceNameOneFolder) {
  // The one-digit fields and the 42 milliseconds make the zero padding visible: 9:05:07 and 42 ms
  // must become 09_05_07_042.
  const QDateTime at(QDate(2024, 3, 5), QTime(9, 5, 7, 42));
  struct Case {
    const char* folder;
    const char16_t* device;
    int channel;
    const char* extension;
    const char16_t* expected;
  };
  // A device name must stay a single folder below the given one. Separators and the colon become
  // underscores, the name ".." becomes "__" so that it cannot climb out, and an empty name becomes
  // "_". A trailing slash on the folder is not doubled.
  const Case cases[] = {
      {"/pics", u"Gate", 2, ".jpg", u"/pics/Gate/2024-03-05/P_02/09_05_07_042.jpg"},
      {"/pics/", u"Gate", 12, ".bmp", u"/pics/Gate/2024-03-05/P_12/09_05_07_042.bmp"},
      {"/pics", u"..", 1, ".jpg", u"/pics/__/2024-03-05/P_01/09_05_07_042.jpg"},
      {"/pics", u"../../etc", 1, ".jpg", u"/pics/.._.._etc/2024-03-05/P_01/09_05_07_042.jpg"},
      {"/pics", u"a\\b:c", 3, ".jpg", u"/pics/a_b_c/2024-03-05/P_03/09_05_07_042.jpg"},
      // Trimmed: the folder its recordings have.
      {"/pics", u" Hof ", 3, ".jpg", u"/pics/Hof/2024-03-05/P_03/09_05_07_042.jpg"},
      {"/pics", u"", 3, ".jpg", u"/pics/_/2024-03-05/P_03/09_05_07_042.jpg"},
      {"/pics", u"Двор", 4, ".jpg", u"/pics/Двор/2024-03-05/P_04/09_05_07_042.jpg"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SnapshotFileName(c.folder, QString::fromUtf16(c.device), at, c.channel, c.extension),
              QString::fromUtf16(c.expected))
        << c.folder;
}

TEST(LiveBarRules, SoundModesActOnlyWhileSomeWindowHasSoundExceptTheButton) {
  struct Case {
    int mode;
    bool gridSound;
    SoundStep step;
  };
  // Mode 2 ignores gridSound, modes 1 and 0 need it, and mode 0 gives a step of its own. Numbers
  // outside 0 to 2 do nothing even while there is sound.
  const Case cases[] = {
      {2, false, SoundStep::Toggle},
      {2, true, SoundStep::Toggle},
      {1, false, SoundStep::Nothing},
      {1, true, SoundStep::Toggle},
      {0, false, SoundStep::Nothing},
      {0, true, SoundStep::ToggleKeepGridSound},
      {3, true, SoundStep::Nothing},
      {-1, true, SoundStep::Nothing},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SoundStepOf(c.mode, c.gridSound), c.step) << c.mode << c.gridSound;
}

TEST(LiveBarRules, PagesShowTheirButtonSetsAndOnlySevenLayoutsMarkThemselves) {
  const std::pair<int, ToolSet> pages[] = {{0, ToolSet::Live},       {1, ToolSet::None},
                                           {2, ToolSet::None},       {3, ToolSet::ConfigTabs},
                                           {4, ToolSet::DeviceTabs}, {7, ToolSet::Live},
                                           {-1, ToolSet::Live}};
  for (const auto& [page, set] : pages)
    EXPECT_EQ(ToolSetOfPage(page), set) << page;
  // The marking entries are gathered in table order, so the comparison pins their order in
  // kLayoutButtons as well as their window counts.
  QList<int> marking;
  for (const LAYOUT_BUTTON& b : kLayoutButtons)
    if (b.marks)
      marking << b.windows;
  EXPECT_EQ(marking, (QList<int>{1, 4, 9, 16, 20, 36, 64}));
  // An id without an entry yields null, as 1545 shows below, so the pointer is asserted before it
  // is read.
  ASSERT_NE(LayoutButtonOf(1531), nullptr);
  EXPECT_EQ(LayoutButtonOf(1531)->windows, 6);
  EXPECT_EQ(LayoutButtonOf(1545), nullptr);
}

TEST(LiveBarRules, RecordAllSkipsScheduledChannelsAndTheFirstOneClearsTheFlag) {
  using W = RECORD_ALL_WINDOW;
  using R = RecordStep;
  struct Case {
    const char* name;
    bool flag;
    std::vector<W> windows;
    std::vector<R> steps;
    bool message;
    bool flagAfter;
  };
  // In each window pair the first value is the schedule and the second a running recording. In the
  // row with two schedules, the first window clears the flag, so the third, which is recording, is
  // stopped although the command began as a start.
  const Case cases[] = {
      {"all start", true, {{false, false}, {false, true}, {false, false}},
       {R::Start, R::Keep, R::Start}, false, true},
      {"all stop", false, {{false, true}, {false, false}}, {R::Stop, R::Keep}, false, false},
      // A schedule met on the way clears the flag: the second of three has one, so the third,
      // handled after it, does not start.
      {"second scheduled", true, {{false, false}, {true, false}, {false, false}},
       {R::Start, R::Keep, R::Keep}, true, false},
      {"two scheduled, one message", true, {{true, false}, {true, true}, {false, true}},
       {R::Keep, R::Keep, R::Stop}, true, false},
      {"scheduled while stopping", false, {{true, true}, {false, true}}, {R::Keep, R::Stop}, true,
       false},
      {"no windows", true, {}, {}, false, true},
  };
  for (const Case& c : cases) {
    const RECORD_ALL_PLAN plan = PlanRecordAll(c.flag, c.windows);
    // Comparing the whole vector also demands one step per window, in window order, with Keep
    // standing for no action.
    EXPECT_EQ(plan.steps, c.steps) << c.name;
    EXPECT_EQ(plan.message, c.message) << c.name;
    EXPECT_EQ(plan.flag, c.flagAfter) << c.name;
  }
}

TEST(LiveBarRules, TimedCaptureIsDueOnceTheIntervalHasPassed) {
  // The interval is in seconds and the ticks in milliseconds: 4999 is one short of 5 * 1000, and
  // exactly 5000 is already due.
  EXPECT_FALSE(IsCaptureDue(4999, 0, 5));
  EXPECT_TRUE(IsCaptureDue(5000, 0, 5));
  // Sixty days are 5,184,000,000 ms, more than 32 bits can hold, hence the LL constants. The last
  // capture lies 6000 ms back, past the 5 second interval.
  EXPECT_TRUE(IsCaptureDue(1000LL * 3600 * 24 * 60, 1000LL * 3600 * 24 * 60 - 6000, 5))
      << "64-bit ticks: no wrap after 49 days";
}
