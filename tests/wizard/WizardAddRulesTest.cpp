// The decisions of the wizard's additions and frame: the kind table of the batch add, the start
// of a correction, the probe of the manual add dialog, and where Next and Back lead.
#include "wizard/WizardAddRules.h"
#include "platform/SettingsStore.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

TEST(WizardAddRulesTest, EachKindOfFoundDeviceGetsItsTypeNameAndLogin) {
  TempHome home; // the default login comes from the settings store
  // Read after TempHome exists, so they come from the same store the plans use. The rows compare
  // with these values rather than with fixed texts, so a changed default does not break them.
  const QString user = WizardDefaultUser(), password = WizardDefaultPassword();
  struct Case {
    const char* kind;
    int type;
    const char* name;
    WizardProbe probe;
    QString password;
  };
  const Case cases[] = {
      {"VEZIDIVU", 64, "VEZIDIVU_192.168.1.20_8200", WizardProbe::Zelk, user},
      {"DVR", 16, "DVR_192.168.1.20_8200", WizardProbe::HiDvr, password},
      {"A3", 18, "A3_192.168.1.20_8200", WizardProbe::Zelk, password},
      {"ONVIF", 256, "ONVIF_192.168.1.20_80", WizardProbe::Onvif, password},
      {"A5", 20, "A5_192.168.1.20_8200", WizardProbe::Zelk, QString()},
      {"A6", 22, "A6_192.168.1.20_8200", WizardProbe::Zelk, QString()},
      {"NVR", 4, "VEZIDIVU_192.168.1.20_8200", WizardProbe::TestZelk, user},
      {"VEZIDIVU-DVR", 64, "VEZIDIVU_192.168.1.20_8200", WizardProbe::Zelk,
       user}, // first rule wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const FOUND_DEVICE_PLAN plan = PlanFoundDevice(c.kind, "192.168.1.20", "80", "8200");
    EXPECT_EQ(plan.type, c.type);
    EXPECT_EQ(plan.name, c.name);
    EXPECT_EQ(plan.login.probe, c.probe);
    EXPECT_EQ(plan.login.user, user);
    EXPECT_EQ(plan.login.password, c.password);
  }
  // The port in the name is the one passed in, not a constant: 6036 here instead of 8200.
  EXPECT_EQ(PlanFoundDevice("DVR", "192.168.1.20", "80", "6036").name, "DVR_192.168.1.20_6036");

  // The password is stored after earlier plans were made, and the next plan must already carry it,
  // so the setting is read on each call and not kept from the first. This step stays last because
  // the password variable above still holds the old value.
  SettingsStore::setValue("Wizard/DefaultPassword", "site-pw");
  EXPECT_EQ(PlanFoundDevice("DVR", "10.0.0.2", "80", "8200").login.password, "site-pw");
}

// A correction does not start from the batch add's values. A3 was planned as type 18 with the
// default password but starts here as 64 with the user name as password, and ONVIF keeps type 256
// but also starts with the user name. An unknown kind falls back to 64, while A6 alone starts with
// an empty password.
TEST(WizardAddRulesTest, ARefusedDeviceReachesTheCorrectionWithItsTypeAndStartingPassword) {
  TempHome home;
  const QString user = WizardDefaultUser(), password = WizardDefaultPassword();
  struct Case {
    const char* kind;
    int type;
    QString password;
  };
  const Case cases[] = {{"VEZIDIVU", 64, user}, {"DVR", 16, password}, {"A3", 64, user},
                        {"ONVIF", 256, user},   {"A5", 20, user},      {"A6", 22, QString()},
                        {"other", 64, user}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const CORRECTION_START start = CorrectionStartForKind(c.kind);
    EXPECT_EQ(start.type, c.type);
    EXPECT_EQ(start.password, c.password);
  }
}

// In a manual add the combo decides and the type stays 0; in a correction the type decides and the
// combo is ignored, so combo 64 with type 16 gives HiDvr. The manual rows also need a full dotted
// address: a host name, a serial-like text or the three parts of 192.168.1 go to Platform whatever
// else is set.
TEST(WizardAddRulesTest, TheManualProbeFollowsTheAddressAndInCorrectionTheType) {
  struct Case {
    bool manual;
    const char* address;
    int combo, type;
    ManualProbe probe;
  };
  const Case cases[] = {
      {true, "192.168.1.20", 64, 0, ManualProbe::Zelk},
      {true, "192.168.1.20", 16, 0, ManualProbe::HiDvr},
      // A camera chosen with a dotted address is asked with its own library, never the DVR's.
      {true, "192.168.1.20", 256, 0, ManualProbe::Onvif},
      {true, "192.168.1.20", 18, 0, ManualProbe::CameraFamily},
      {true, "192.168.1.20", 20, 0, ManualProbe::CameraFamily},
      {true, "192.168.1.20", 22, 0, ManualProbe::CameraFamily},
      {true, "cam.example.net", 64, 0, ManualProbe::Platform},
      {true, "ABCD1234EFGH5678", 64, 0, ManualProbe::Platform},
      {true, "192.168.1", 64, 0, ManualProbe::Platform},
      {false, "192.168.1.20", 64, 16, ManualProbe::HiDvr},
      {false, "192.168.1.20", 64, 256, ManualProbe::Onvif},
      {false, "192.168.1.20", 16, 64, ManualProbe::Zelk},
      {false, "192.168.1.20", 64, 22, ManualProbe::CameraFamily},
      {false, "192.168.1.20", 64, 4, ManualProbe::Zelk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " " + std::to_string(c.type));
    EXPECT_EQ(ChooseManualProbe(c.manual, c.address, c.combo, c.type), c.probe);
  }
}

// The port is 554 for type 256 and 8200 for the other types listed. The password follows the type
// too: the user name for 64, the default password for 16, 18 and 256, and an empty text for 20 and
// 22.
TEST(WizardAddRulesTest, EachTypeHasTheFactoryPortAndLoginOfItsDevices) {
  TempHome home;
  const QString user = WizardDefaultUser(), password = WizardDefaultPassword();
  const std::pair<int, TYPE_DEFAULTS> cases[] = {
      {64, {"8200", user, user}},     {16, {"8200", user, password}},
      {18, {"8200", user, password}}, {256, {"554", user, password}},
      {20, {"8200", user, ""}},       {22, {"8200", user, ""}},
  };
  for (const auto& [type, defaults] : cases)
    EXPECT_EQ(DefaultsOfType(type), defaults) << type;
}

// The expected steps begin with the page to show. The third value is false only on page 1, the
// fourth is true only when page 2 jumps to 4 for want of devices, and the fifth is true only for
// Next on page 4. Leaving the device pages out for lack of the right also lands on page 4, but
// with the fourth value false.
TEST(WizardAddRulesTest, NextAndBackWalkThePagesAndSkipTheQrPageWithoutDevices) {
  struct Case {
    const char* what;
    WIZARD_STEP step;
    WIZARD_STEP expected;
  };
  // The steps are worked out while the table is built. Each call gets its page, and where needed
  // the device count and the right, as arguments, so the rows do not depend on one another and can
  // be reordered.
  const Case cases[] = {
      {"next on 1", WizardNext(1, 0), {2, 11287, true, false, false}},
      {"next on 2 with devices", WizardNext(2, 3), {3, 11287, true, false, false}},
      {"next on 2 without", WizardNext(2, 0), {4, 11294, true, true, false}},
      {"next on 3", WizardNext(3, 0), {4, 11294, true, false, false}},
      {"next on 4 finishes", WizardNext(4, 0), {4, 11294, true, false, true}},
      {"back on 4", WizardBack(4), {3, 11287, true, false, false}},
      {"back on 3", WizardBack(3), {2, 11287, true, false, false}},
      {"back on 2", WizardBack(2), {1, 11280, false, false, false}},
      {"back on 1 stays", WizardBack(1), {1, 11280, false, false, false}},
      // Without the device-management right the device steps are left out.
      {"next on 1, no right", WizardNext(1, 0, false), {4, 11294, true, false, false}},
      {"next on 4, no right", WizardNext(4, 0, false), {4, 11294, true, false, true}},
      {"back on 4, no right", WizardBack(4, false), {1, 11280, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.step, c.expected);
  }
}
