#pragma once
// The decisions of the user windows, kept apart from the widgets: who may change what of which
// user, and which refusal text the entered names and passwords get. The windows disable their
// controls by these rules and their handlers ask them again, so a control that is reached
// anyway changes nothing.

#include "foundation/TypedName.h"

#include <QString>

// The UserName column's size in what a person sees (VisibleLength); a longer name is refused with
// text 10014, never cut.
inline constexpr int kUserNameMax = 10;
inline constexpr int kUserNameEditMax = NameEditLength(kUserNameMax);
inline constexpr int kUserNameTooLong = 10014;
// A name with control or invisible characters, or of marks alone (HasInvisibleChars).
inline constexpr int kInvisibleNameText = 13576;

// The logged-in user as the rules see them.
struct UserActor {
  int userId = 0;
  int level = 0;
  bool IsAdministrator() const;
};

// The user list, adding and deleting users and assigning devices: administrators only.
bool MayManageUsers(const UserActor& actor);
// Rights, deletion and assignments of a user: an administrator, never on the own account.
bool MayChangeRightsOf(const UserActor& actor, int userId);
bool MayDeleteUser(const UserActor& actor, int userId);
bool MayChangeAssignmentsOf(const UserActor& actor, int userId);
// Contact, information and password: an administrator, or the user on the own account.
bool MayEditUser(const UserActor& actor, int userId);
// An administrator sets another user's password without the old one; the own password always
// needs the old one.
bool NeedsOldPassword(const UserActor& actor, int userId);

// Whose password ends the exit or lock dialog: the exit takes only the logged-in user's; the lock
// also takes an administrator's, so that a locked session is never opened by another ordinary
// user. The name is the one whose password was checked, with its level.
bool MayPassLock(bool lockMode, const QString& lockedUser, const QString& name, int level);

// The text that refuses the add-user entries, or 0. kIllegalNameRefusal asks for the combined
// text of the illegal-character message.
inline constexpr int kIllegalNameRefusal = -1;
// The refusal of a name's characters and length, or 0: the one check of every window that names
// a user (adding, renaming) and of the store itself. An empty name is each window's own case.
int UserNameRefusal(const QString& name);
// What the store writes as a user's name: not empty and not refused.
bool IsStorableUserName(const QString& name);
int AddUserRefusal(const QString& name, const QString& password, const QString& confirm,
                   bool nameExists);
// The text that refuses a password change, or 0: the confirmation first, then the old password.
int PasswordChangeRefusal(const QString& newPassword, const QString& confirm, bool oldChecked,
                          bool oldMatches);
