// The alarm linkage's decision as a table: the armed check, the window mark, the arming schedule
// and each step of the plan by whether the channel plays, is connected and a window is free.
#include "events/AlarmLinkage.h"

#include "device/DeviceData.h"
#include "device/IDevice.h"

#include <gtest/gtest.h>

namespace {

// Takes pointers to members, so a case names just the plan flags it needs; those are set to 1 and
// the other fields keep their defaults.
TRIGGER_INFO PlanWith(std::initializer_list<int TRIGGER_INFO::*> flags) {
  TRIGGER_INFO plan;
  for (int TRIGGER_INFO::*flag : flags)
    plan.*flag = 1;
  return plan;
}

// Holds every plan flag used in this table. With it, a step missing from a case's result is
// missing because of the facts, not because the plan did not ask for it.
const TRIGGER_INFO kFullPlan =
    PlanWith({&TRIGGER_INFO::AlarmMap, &TRIGGER_INFO::AlarmPreview, &TRIGGER_INFO::AlarmRec,
              &TRIGGER_INFO::AlarmSound, &TRIGGER_INFO::Preset, &TRIGGER_INFO::AlarmCapture});

// The baseline the cases start from: everything about the channel is in order. The schedule facts
// and diskFull are not set here, so no arming schedule applies until a case adds one.
AlarmFacts Playing() {
  AlarmFacts f;
  f.listed = f.armed = f.playing = f.hasWindow = f.connected = f.freeWindow = f.shown = true;
  return f;
}

// Builds the expected result the same way: the named steps are on, the rest keep their defaults.
AlarmSteps Steps(std::initializer_list<bool AlarmSteps::*> on) {
  AlarmSteps steps;
  for (bool AlarmSteps::*step : on)
    steps.*step = true;
  return steps;
}

// Serves the failure message only; the comparison uses AlarmSteps itself. A new step has to be
// added here too, or a mismatch in it would print two equal lists. Mark, row and list give "mark
// row list ".
std::string Describe(const AlarmSteps& s) {
  std::string out;
  const std::pair<const char*, bool> named[] = {{"diskFull", s.diskFullSound},
                                                {"mark", s.mark},
                                                {"map", s.mapPin},
                                                {"popup", s.popup},
                                                {"record", s.record},
                                                {"sound", s.sound},
                                                {"preset", s.preset},
                                                {"snapshot", s.snapshot},
                                                {"row", s.row},
                                                {"list", s.list}};
  for (const auto& [name, set] : named)
    if (set)
      out += std::string(name) + " ";
  return out;
}

} // namespace

// Each case changes one or a few facts of the baseline and states the full set of steps, so a step
// that appears unasked fails as surely as one that is lost.
TEST(AlarmLinkage, StepsByArmingScheduleChannelStateAndPlan) {
  using S = AlarmSteps;
  // The pop-up is left out although the full plan asks for it, since a channel that is already
  // connected needs none. The disk-full sound belongs to the disk event alone.
  const AlarmSteps all = Steps(
      {&S::mark, &S::mapPin, &S::record, &S::sound, &S::preset, &S::snapshot, &S::row, &S::list});
  struct Case {
    const char* name;
    AlarmFacts facts;
    TRIGGER_INFO plan;
    AlarmSteps expected;
  };
  std::vector<Case> cases;
  // Takes the facts by value, so each change is made to a copy and no case affects another.
  auto with = [](AlarmFacts f, auto change) {
    change(f);
    return f;
  };
  cases.push_back({"not listed: nothing",
                   with(Playing(), [](AlarmFacts& f) { f.listed = false; }),
                   kFullPlan,
                   {}});
  cases.push_back({"disarmed: no mark, no row, no list",
                   with(Playing(), [](AlarmFacts& f) { f.armed = false; }),
                   kFullPlan,
                   {}});
  cases.push_back({"armed, no schedule, playing and connected: every step but the pop-up",
                   Playing(), kFullPlan, all});
  // inSchedule stays false. It counts only when scheduled is set: the case above has it false as
  // well and still runs the plan.
  cases.push_back({"outside the arming schedule: the mark stays, nothing else",
                   with(Playing(), [](AlarmFacts& f) { f.scheduled = true; }), kFullPlan,
                   Steps({&S::mark})});
  cases.push_back({"inside the arming schedule: the whole plan",
                   with(Playing(), [](AlarmFacts& f) { f.scheduled = f.inSchedule = true; }),
                   kFullPlan, all});
  cases.push_back({"no plan: mark, row and list only", Playing(), TRIGGER_INFO{},
                   Steps({&S::mark, &S::row, &S::list})});
  // freeWindow is still true, which is what lets the pop-up through.
  cases.push_back(
      {"not playing: no mark, recording, preset or snapshot; pop-up opens it",
       with(Playing(), [](AlarmFacts& f) { f.playing = f.hasWindow = f.connected = false; }),
       kFullPlan, Steps({&S::mapPin, &S::popup, &S::sound, &S::row, &S::list})});
  cases.push_back(
      {"playing without a window: no mark",
       with(Playing(), [](AlarmFacts& f) { f.hasWindow = false; }), kFullPlan,
       Steps({&S::mapPin, &S::record, &S::sound, &S::preset, &S::snapshot, &S::row, &S::list})});
  // Shows which steps need what: recording and preset need only a playing channel, the snapshot
  // needs the connection as well, and a lost connection calls for the pop-up even while playing.
  cases.push_back({"playing but not connected: pop-up, no snapshot",
                   with(Playing(), [](AlarmFacts& f) { f.connected = false; }), kFullPlan,
                   Steps({&S::mark, &S::mapPin, &S::popup, &S::record, &S::sound, &S::preset,
                          &S::row, &S::list})});
  // connected is cleared too; on a connected channel the pop-up would be absent anyway and the
  // busy windows would prove nothing.
  cases.push_back({"every window busy: no pop-up",
                   with(Playing(), [](AlarmFacts& f) { f.connected = f.freeWindow = false; }),
                   PlanWith({&TRIGGER_INFO::AlarmPreview}), Steps({&S::mark, &S::row, &S::list})});
  // hasWindow and connected stay true here, so the mark is lost through playing alone.
  cases.push_back({"sound alone", with(Playing(), [](AlarmFacts& f) { f.playing = false; }),
                   PlanWith({&TRIGGER_INFO::AlarmSound}), Steps({&S::sound, &S::row, &S::list})});
  cases.push_back({"recording asked of a channel that does not play: the rest runs",
                   with(Playing(), [](AlarmFacts& f) { f.playing = false; }),
                   PlanWith({&TRIGGER_INFO::AlarmRec, &TRIGGER_INFO::AlarmMap}),
                   Steps({&S::mapPin, &S::row, &S::list})});
  // The preset is dropped because it would move the camera; the recording and the row do not
  // depend on what the user may see.
  cases.push_back({"a channel the user is not given: recorded and kept, nothing shown or moved",
                   with(Playing(), [](AlarmFacts& f) { f.shown = false; }), kFullPlan,
                   Steps({&S::record, &S::row})});
  cases.push_back({"not given and not playing: only the row",
                   with(Playing(), [](AlarmFacts& f) { f.shown = f.playing = false; }), kFullPlan,
                   Steps({&S::row})});
  // Neither listed nor armed is set, yet steps are expected: the disk event is decided before the
  // channel checks and does not consult the plan.
  AlarmFacts diskFull;
  diskFull.diskFull = true;
  cases.push_back({"disk full: its sound, row and list, whatever the plan", diskFull, kFullPlan,
                   Steps({&S::diskFullSound, &S::row, &S::list})});

  for (const Case& c : cases) {
    // A non-fatal check, so one run reports every case that differs.
    const AlarmSteps got = DecideAlarmSteps(c.facts, c.plan);
    EXPECT_EQ(got, c.expected) << c.name << "\n  got:      " << Describe(got)
                               << "\n  expected: " << Describe(c.expected);
  }
}

// DETAIL names the channel by its device's name, host, port and number; no channel, no text.
TEST(AlarmLinkage, RowDetailNamesTheChannel) {
  _tagDEV_DATA data{};
  data.DeviceName = QStringLiteral("Gate cam");
  data.HostName = QStringLiteral("10.0.0.7");
  data.RTSPPort = 8200;
  // The number is padded to two digits in the text: 3 becomes ch03.
  data.ChannelNumber = 3;
  CIDevice channel(&data);
  EXPECT_EQ(AlarmRowDetail(&channel), "Gate cam(10.0.0.7_8200)_ch03");
  EXPECT_EQ(AlarmRowDetail(nullptr), "");
}

// A row of a channel the user is not given is kept under no user: his search never lists it.
TEST(AlarmLinkage, RowOwnerIsTheUserOnlyForHisChannelsAndTheDisk) {
  AlarmFacts notGiven = Playing();
  notGiven.shown = false;
  // shown is not set here either; the row still belongs to user 7 because the disk is no channel
  // that could be withheld from him.
  AlarmFacts diskFull;
  diskFull.diskFull = true;
  EXPECT_EQ(AlarmRowUserID(Playing(), 7), 7);
  EXPECT_EQ(AlarmRowUserID(notGiven, 7), kNoAlarmUser);
  EXPECT_EQ(AlarmRowUserID(diskFull, 7), 7);
  // ... and names no user.
  EXPECT_EQ(AlarmRowUserName(AlarmRowUserID(notGiven, 7), "kate"), "");
  // The name follows from the ID returned by AlarmRowUserID, so a row's two user fields cannot
  // disagree.
  EXPECT_EQ(AlarmRowUserName(AlarmRowUserID(Playing(), 7), "kate"), "kate");
}
