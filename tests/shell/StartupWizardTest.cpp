/*
 * Runs OffersWizardAtStartUp over a table of flags and rights: the device-management right alone
 * is enough, while a new user's rights, an unset configured flag or a set refused flag turn the
 * offer down.
 */
#include "shell/StartupWizard.h"

#include <gtest/gtest.h>

TEST(StartupWizard, OfferedWhenConfiguredNotRefusedAndTheUserMayManageDevices) {
  const struct {
    bool configured, refused;
    UserRights rights;
    bool offered;
  } cases[] = {
      {true, false, kAllUserRights, true},   {true, false, kRightDeviceManagement, true},
      {true, false, kNewUserRights, false},  {true, false, 0, false},
      {false, false, kAllUserRights, false}, {true, true, kAllUserRights, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OffersWizardAtStartUp(c.configured, c.refused, c.rights), c.offered)
        << c.configured << c.refused << c.rights;
}
