// One rule for every name a person types: each window that names something (a user, a device by
// its form or by any add, an area, a group, a map, a channel, a plan) refuses the same names
// beside the stored "Gate" and "Entrance", and counts lengths as a person sees them.
#include "devadmin/ChannelInfoDlg.h"
#include "devadmin/DeviceFormRules.h"
#include "devadmin/DeviceIdentityCheck.h"
#include "emap/MapTreeRules.h"
#include "events/PlanStore.h"
#include "foundation/TypedName.h"
#include "liveview/GroupRules.h"
#include "users/UserRules.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QStringList kStored = {"Gate", "Entrance"};

bool DeviceFormRefuses(const QString& name) {
  std::vector<DEVICE_IDENTITY> stored;
  for (const QString& other : kStored)
    stored.push_back({int(stored.size()) + 1, other, 64, "10.0.0.1", 8200});
  FORM_CONTEXT context;
  context.nameHolder = [&](const QString& typed) {
    const IDENTITY_VERDICT verdict = JudgeDeviceName({0, typed, 64, {}, 0}, stored);
    return verdict ? IdentityHolderText(verdict.holder) : QString();
  };
  const FORM_REFUSAL refusal =
      ValidateForm({name, "10.0.0.9", "8200", "80", "admin", "", "1"}, context);
  return refusal.text != 0 && refusal.text != 10049;
}

struct Road {
  const char* name;
  std::function<bool(const QString&)> refuses;
};

std::vector<Road> Roads() {
  return {
      {"user",
       [](const QString& name) {
         return AddUserRefusal(name, "pw1", "pw1", HasSameName(kStored, name)) != 0;
       }},
      {"device form (add, edit, the wizard's manual add)", DeviceFormRefuses},
      {"area", [](const QString& name) { return ValidateAreaName(name, kStored).text != 0; }},
      {"group",
       [](const QString& name) {
         return CheckGroupFields({name, 100, kStored}) != 0;
       }},
      {"map",
       [](const QString& name) {
         return JudgeMapName(name).text != 0 || !IsSiblingNameUnique(kStored, name);
       }},
      {"channel",
       [](const QString& name) {
         QString text;
         return CChannelInfoDlg::NameRefusal(name, kStored, &text) != 0;
       }},
      {"alarm plan",
       [](const QString& name) { return bool(CheckPlanName(name, HasSameName(kStored, name))); }},
  };
}

} // namespace

TEST(TypedNameRoads, EveryRoadThatNamesSomethingRefusesTheSameNames) {
  const QString smile = u"\U0001F600"_qs;
  const struct {
    QString name;
    bool refused;
  } cases[] = {
      {"Gate 2", false},
      {u"Zo\u00EB"_qs, false},
      {u"\u041E\u043B\u044C\u0433\u0430"_qs, false},
      {smile.repeated(6), false}, // six characters as a person sees them
      {"Gate", true},
      {"GATE", true},
      {u"\uFF27ate"_qs, true},  // a full-width letter
      {u"Gate\u200B"_qs, true}, // zero-width space
      {u"Ga\u00ADte"_qs, true}, // soft hyphen
      {u"Entrance\u2800"_qs, true},
      {u"Entrance\u3164"_qs, true},
      {u"\u202EecnartnE"_qs, true}, // right-to-left override
      {u"\u0301\u0308"_qs, true},   // combining marks alone
      {u"Yard\u200D"_qs, true},     // invisible even where nothing is alike
      {"Gate/2", true},
      {smile.repeated(33), true},
  };
  for (const Road& road : Roads())
    for (const auto& c : cases)
      EXPECT_EQ(road.refuses(c.name), c.refused) << road.name << ": " << c.name.toStdString();
}

// The import and every add judge a device's name by the same rule, whatever window typed it.
TEST(TypedNameRoads, EveryDeviceAddFindsTheLookAlikeHolder) {
  const std::vector<DEVICE_IDENTITY> stored = {{1, "Gate", 64, "10.0.0.1", 8200},
                                               {2, "Entrance", 64, "10.0.0.2", 8200}};
  for (const QString& name :
       {u"Gate\u200B"_qs, u"Ga\u00ADte"_qs, u"ENTRANCE\u2800"_qs, u"\uFF27ATE"_qs, u" Gate  "_qs}) {
    const IDENTITY_VERDICT verdict = JudgeDeviceName({0, name, 64, {}, 0}, stored);
    EXPECT_EQ(verdict.clash, IdentityClash::Name) << name.toStdString();
  }
  EXPECT_FALSE(JudgeDeviceName({0, "Gate 2", 64, {}, 0}, stored));
}
