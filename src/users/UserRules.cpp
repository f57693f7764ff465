/*
 * Answers questions of permission and of valid input from the arguments alone, without reading the
 * database or a widget. The refusal functions return the first text id that applies, or 0 for
 * acceptance, so the order of their tests decides which message appears.
 */
#include "users/UserRules.h"

#include "foundation/TypedName.h"
#include "foundation/Validators.h"
#include "users/UserRights.h"

bool UserActor::IsAdministrator() const { return level == kAdministratorLevel; }

bool MayManageUsers(const UserActor& actor) { return actor.IsAdministrator(); }

// For administrator 1, user 5 passes, while user 1 is the own account and ids of 0 or below stand
// for no user.
bool MayChangeRightsOf(const UserActor& actor, int userId) {
  return actor.IsAdministrator() && userId > 0 && userId != actor.userId;
}

bool MayDeleteUser(const UserActor& actor, int userId) { return MayChangeRightsOf(actor, userId); }

bool MayChangeAssignmentsOf(const UserActor& actor, int userId) {
  return MayChangeRightsOf(actor, userId);
}

bool MayEditUser(const UserActor& actor, int userId) {
  return userId > 0 && (actor.IsAdministrator() || userId == actor.userId);
}

bool NeedsOldPassword(const UserActor& actor, int userId) {
  return !actor.IsAdministrator() || userId == actor.userId;
}

// The name test comes first and holds in both modes; the level counts only when lockMode is set.
bool MayPassLock(bool lockMode, const QString& lockedUser, const QString& name, int level) {
  return name == lockedUser || (lockMode && level == kAdministratorLevel);
}

int UserNameRefusal(const QString& name) {
  switch (JudgeTypedName(name, kUserNameMax)) {
  case NameFault::Illegal: return kIllegalNameRefusal;
  case NameFault::Invisible: return kInvisibleNameText;
  case NameFault::TooLong: return kUserNameTooLong;
  case NameFault::None: break;
  }
  return 0;
}

bool IsStorableUserName(const QString& name) {
  return !name.isEmpty() && UserNameRefusal(name) == 0;
}

// The empty name is judged last, so an empty name with differing passwords is answered with 10008,
// not 10009.
int AddUserRefusal(const QString& name, const QString& password, const QString& confirm,
                   bool nameExists) {
  if (const int refusal = UserNameRefusal(name))
    return refusal;
  if (!IsAlphaNumeric(password))
    return 10007;
  if (!IsAlphaNumeric(confirm))
    return 10074;
  if (password != confirm)
    return 10008;
  if (nameExists)
    return 10844;
  return name.isEmpty() ? 10009 : 0;
}

int PasswordChangeRefusal(const QString& newPassword, const QString& confirm, bool oldChecked,
                          bool oldMatches) {
  if (newPassword != confirm)
    return 10008;
  // oldMatches matters only if oldChecked is set.
  if (oldChecked && !oldMatches)
    return 10012;
  return 0;
}
