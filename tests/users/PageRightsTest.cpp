#include "users/PageRights.h"

#include <gtest/gtest.h>

// Which pages open for a user with every right, for the ordinary operator without device
// management, record schedules and alarm plans (0x7D0), and for a user with no right at all;
// the pages that guard their own changes open for everybody.
TEST(PageRights, EachPageOpensOnlyWithItsRight) {
  using P = GuardedPage;
  const struct {
    GuardedPage page;
    UserRights right;
    bool forAll, forOperator, forNobody;
  } cases[] = {
      {P::Devices, 0x1, true, true, true},
      {P::AlarmLinkage, 0x4, true, false, false},
      {P::ViewGroups, 0, true, true, true},
      {P::Paths, 0, true, true, true},
      {P::RecordSchedules, 0x2, true, false, false},
      {P::Users, 0, true, true, true},
      {P::Logs, 0x80, true, true, true},
      {P::DeviceManager, 0x1, true, false, false},
      {P::TimeSchedules, 0x2, true, false, false},
      {P::AlarmPlan, 0x4, true, false, false},
      {P::Map, 0x10, true, true, false},
      {P::Playback, 0x100, true, true, false},
      {P::LogQuery, 0x80, true, true, false},
      {P::ConfigTransfer, 0x20, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.page));
    EXPECT_EQ(GuardOf(c.page).right, c.right);
    EXPECT_EQ(MayOpen(c.page, kAllUserRights), c.forAll);
    EXPECT_EQ(MayOpen(c.page, 0x7D0), c.forOperator);
    EXPECT_EQ(MayOpen(c.page, 0), c.forNobody);
    if (c.right) {
      EXPECT_TRUE(MayOpen(c.page, c.right)) << "its own right is enough";
    }
  }
}

TEST(PageRights, TheContainersPagesInTheirOrder) {
  using P = GuardedPage;
  const GuardedPage pages[] = {P::Devices,         P::AlarmLinkage, P::ViewGroups, P::Paths,
                               P::RecordSchedules, P::Users,        P::Logs};
  for (int number = 0; number < 7; ++number)
    EXPECT_EQ(ManagementPage(number), pages[number]) << number;
  EXPECT_EQ(ManagementPage(-1), P::Devices);
  EXPECT_EQ(ManagementPage(7), P::Devices);
}
