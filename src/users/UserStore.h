#pragma once
// The statements of the user windows on UserList, DeviceAssignInfo and GroupCHMng. Every value
// is a bound parameter; changes of several rows run in one transaction and leave nothing behind
// when one of them fails (the database helpers have reported it).

#include "users/UserRights.h"

#include <QString>

#include <optional>
#include <vector>

class CDeviceBase;
class QTreeWidgetItem;

struct NewUser {
  QString name;
  QString password; // stored as its salted hash
  QString phone;
  QString info;
  UserRights rights = kNewUserRights;
  int sex = 0;
};

struct UserDetails {
  int UserID = 0;
  QString UserName;
  QString UserPhone;
  QString Info;
  QString UserPsw; // the stored hash: checked, never shown
  UserRights UserRight = 0;
  int UserLevel = 0;
};

// One DeviceAssignInfo row of a user.
struct AssignmentRow {
  int DevType = 0;
  int DevID = 0;
  int ParentID = 0;
  bool operator==(const AssignmentRow&) const = default;
};

// Whether a row other than exceptUserId's has the name by SameName (foundation/TypedName.h); also
// true when the rows cannot be read, so that nothing is named after a name that may be taken.
bool UserNameExists(const QString& name, int exceptUserId = 0);
// Inserts an ordinary user (level 2) with the assignment rows; the new UserID, or -1 when the name
// is taken or refused (IsStorableUserName) or any statement failed, and then no row was written.
int InsertUser(const NewUser& user, const std::vector<AssignmentRow>& assignments);
// Removes the user's UserList, DeviceAssignInfo and GroupCHMng rows together; only for an
// administrator logged in.
bool DeleteUser(int userId);
std::optional<UserDetails> ReadUser(int userId);
bool StoreUserRights(int userId, UserRights rights);
// False, and nothing stored, when another user has the name or it is refused
// (IsStorableUserName): a rename is judged as the name of a new user.
bool StoreUserInfo(int userId, const QString& name, const QString& phone, const QString& info);
// Stores the hash of the password and clears the remember flag; false when no row has the id.
bool StoreUserPassword(int userId, const QString& password);

std::vector<AssignmentRow> ReadAssignments(int userId);
// Replaces every row of the user by the rows given. Only the rows of objects the logged-in user
// is given are written: the user's other rows stay, and rows given for other objects are left
// out (an administrator is given every object).
bool ReplaceAssignments(int userId, const std::vector<AssignmentRow>& rows);
// False, with nothing deleted, for an object the logged-in user is not given.
bool DeleteAssignment(int userId, int devType, int devId);

AssignmentRow AssignmentOf(const CDeviceBase& object);
std::vector<AssignmentRow> AssignmentsOf(const std::vector<CDeviceBase*>& objects);
// The rows of a new user: the node, then every area and device below it, depth first, each
// before the nodes below it; no channel.
std::vector<AssignmentRow> TreeAssignments(const QTreeWidgetItem* root);
