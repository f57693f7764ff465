/*
 * Checks the user rules as plain functions, with no dialog or database: how an entered name is
 * trimmed, who may act on which account, and which refusal an entry gets. The permission functions
 * take an actor and a target id and answer yes or no. The refusal functions return the id of the
 * text to show, or 0 when the entry is accepted.
 */
#include "users/UserRules.h"
#include "users/UserAccounts.h"

#include <gtest/gtest.h>

namespace {

// The user id comes first, then the level; level 1 is the administrator.
constexpr UserActor kAdmin{1, 1};
constexpr UserActor kOrdinary{5, 2};

} // namespace

TEST(UserRules, EnteredNamesLoseTheirBlanks) {
  // The no-break space and the tab are trimmed like ordinary blanks; the blank inside "ann smith"
  // below stays.
  EXPECT_EQ(EnteredUserName(u" \u00A0kate \t"_qs), "kate");
  EXPECT_EQ(EnteredUserName("ann smith"), "ann smith");
}

TEST(UserRules, WhoMayChangeWhichUser) {
  // NeedsOldPassword grants nothing by itself: for user 5 on user 6 it is true although editing is
  // refused.
  const struct {
    UserActor actor;
    int target;
    bool rights, remove, assign, edit, needOld;
  } cases[] = {
      // An administrator on another user: everything, and no old password.
      {kAdmin, 5, true, true, true, true, false},
      // On the own account: no rights, no deletion, no re-assignment; the old password.
      {kAdmin, 1, false, false, false, true, true},
      // An ordinary user: only the own contact and password, with the old one.
      {kOrdinary, 5, false, false, false, true, true},
      {kOrdinary, 1, false, false, false, false, true},
      {kOrdinary, 6, false, false, false, false, true},
      // No user selected.
      {kAdmin, -1, false, false, false, false, false},
      {kAdmin, 0, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "actor " << c.actor.userId << " level " << c.actor.level << " on " << c.target);
    EXPECT_EQ(MayChangeRightsOf(c.actor, c.target), c.rights);
    EXPECT_EQ(MayDeleteUser(c.actor, c.target), c.remove);
    EXPECT_EQ(MayChangeAssignmentsOf(c.actor, c.target), c.assign);
    EXPECT_EQ(MayEditUser(c.actor, c.target), c.edit);
    // With no user selected the old-password question is not asked, so needOld goes unchecked for
    // targets -1 and 0.
    if (c.target > 0) {
      EXPECT_EQ(NeedsOldPassword(c.actor, c.target), c.needOld);
    }
  }
  EXPECT_TRUE(MayManageUsers(kAdmin));
  EXPECT_FALSE(MayManageUsers(kOrdinary));
  // Same id as kAdmin but level 0: the level decides, not the id.
  EXPECT_FALSE(MayManageUsers(UserActor{1, 0}));
}

TEST(UserRules, AddUserRefusalsComeInTheirOrder) {
  // The caller passes in whether the name exists, so 10844 can be tested without a table. Unlike
  // the registration dialog, which refuses "ad min", these rules accept "ann smith".
  const struct {
    const char* name;
    const char* password;
    const char* confirm;
    bool exists;
    int text;
  } cases[] = {
      {"", "", "", false, 10009},
      {"", "pw_", "pw_", false, 10007}, // the password check wins over the empty name
      {"", "pw", "pw", false, 10009},
      {"a/b", "pw", "pw", false, kIllegalNameRefusal},
      {"o'neil", "", "", false, kIllegalNameRefusal},
      {"bob", "pw 1", "pw 1", false, 10007},
      {"bob", "pw", "pw!", false, 10074},
      {"bob", "Pw1", "pW1", false, 10008}, // exact, as the hash is
      {"bob", "pw", "pw", true, 10844},
      {"bob", "", "", false, 0},
      {"bob", "Secret7", "Secret7", false, 0},
      {"ann smith", "x", "x", false, 0}, // a blank is no illegal character
      {"ka\xE2\x80\x8Bte", "x", "x", false, kInvisibleNameText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "/" + c.password + "/" + c.confirm);
    EXPECT_EQ(AddUserRefusal(QString::fromUtf8(c.name), c.password, c.confirm, c.exists), c.text);
  }
}

TEST(UserRules, PasswordChangeRefusals) {
  // oldMatches counts only when oldChecked is set: false with true gives 10012, false with false
  // gives 0. A mismatch of the new entries is refused even when no old password is checked, and an
  // empty new password is allowed.
  const struct {
    const char* next;
    const char* confirm;
    bool oldChecked, oldMatches;
    int text;
  } cases[] = {
      {"New1", "new1", true, true, 10008},
      {"New1", "New1", true, false, 10012},
      {"New1", "New1", false, false, 0},
      {"New1", "New1", true, true, 0},
      {"", "", true, true, 0},
      {"a", "b", false, false, 10008},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.next) + "/" + c.confirm);
    EXPECT_EQ(PasswordChangeRefusal(c.next, c.confirm, c.oldChecked, c.oldMatches), c.text);
  }
}
