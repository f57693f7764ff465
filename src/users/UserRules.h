#pragma once
// The decisions of the user windows, kept apart from the widgets: who may change what of which
// user, and which refusal text the entered names and passwords get. The windows disable their
// controls by these rules and their handlers ask them again, so a control that is reached
// anyway changes nothing.

#include <QString>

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

// The text that refuses the add-user entries, or 0. kIllegalNameRefusal asks for the combined
// text of the illegal-character message.
inline constexpr int kIllegalNameRefusal = -1;
int AddUserRefusal(const QString& name, const QString& password, const QString& confirm,
                   bool nameExists);
// The text that refuses a password change, or 0: the confirmation first, then the old password.
int PasswordChangeRefusal(const QString& newPassword, const QString& confirm, bool oldChecked,
                          bool oldMatches);
