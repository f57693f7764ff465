/*
 * Reads and writes the accounts in UserList and the devices given to them in DeviceAssignInfo.
 * Writes of several steps run inside InTransaction, whose callback returns false as soon as one
 * step fails, so checks and statements belong to one unit. Rows for DeviceAssignInfo come from
 * device objects or from a tree and pass through AssignmentOf, which fixes the three values
 * stored. Changes to assignments by someone other than an administrator are limited to the objects
 * given to that person.
 */
#include "users/UserStore.h"

#include "device/DeviceBase.h"
#include "device/DeviceCache.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/tree/BaseTree.h"
#include "device/tree/TreeNodeOps.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/TypedName.h"
#include "users/PasswordHash.h"
#include "users/UserAccounts.h"
#include "users/UserRules.h"

#include <QTreeWidgetItem>

#include <algorithm>
#include <iterator>

namespace {

const QString kInsertAssignment =
    QStringLiteral("insert into DeviceAssignInfo(UserID,DevType,DevID,ParentID) values(?,?,?,?)");

// Stops at the first failed insert and leaves it to the caller's transaction to deal with the rows
// already written. An empty list counts as success.
bool InsertAssignments(int userId, const std::vector<AssignmentRow>& rows) {
  for (const AssignmentRow& row : rows)
    if (!ExecuteSql(kInsertAssignment, {userId, row.DevType, row.DevID, row.ParentID}))
      return false;
  return true;
}

QString Text(const db::Recordset& rs, const char* column) {
  return VariantToString(rs.Field(QString::fromLatin1(column)));
}
int Int(const db::Recordset& rs, const char* column) {
  return VariantToInt(rs.Field(QString::fromLatin1(column)));
}

// Whether the logged-in user is given the object of an assignment row: only those rows are his
// to write (an administrator is given every object).
bool IsRowGiven(const AssignmentRow& row) {
  // Tested first, so an administrator's rows need no lookup at all.
  if (TreeContext().IsAdministrator())
    return true;
  switch (row.DevType) {
  case DEVTYPE_AREA: {
    TDeviceCache* cache = GetDeviceCache();
    // Without a device cache an area cannot be looked up, and the row counts as not given.
    return cache && IsShownToUser(cache->FindAreaByID(UINT(row.DevID)));
  }
  case DEVTYPE_CHANNEL: return IsChannelIdShownToUser(UINT(row.DevID));
  default: return IsDeviceIdShownToUser(UINT(row.DevID));
  }
}

// Goes depth first, so a parent's row comes before those of its children. A camera, or an item
// without an object, adds no row, but the items below it are still visited.
void CollectBranch(const QTreeWidgetItem* item, std::vector<AssignmentRow>& rows) {
  for (int i = 0; i < item->childCount(); ++i) {
    const QTreeWidgetItem* child = item->child(i);
    const CDeviceBase* object = TBaseTree::ItemObject(child);
    if (object && !object->IsCamera())
      rows.push_back(AssignmentOf(*object));
    CollectBranch(child, rows);
  }
}

} // namespace

bool UserNameExists(const QString& name, int exceptUserId) {
  db::Recordset rs = OpenRecordset(QStringLiteral("SELECT UserID,UserName FROM [UserList]"));
  // A list that cannot be read counts as a clash, so the callers refuse the name instead of
  // risking a duplicate.
  if (!rs.IsOpen())
    return true;
  // Skipping exceptUserId lets a user keep the present name when only other details change.
  for (; !rs.IsEOF(); rs.MoveNext())
    if (Int(rs, "UserID") != exceptUserId && SameName(Text(rs, "UserName"), name))
      return true;
  return false;
}

int InsertUser(const NewUser& user, const std::vector<AssignmentRow>& assignments) {
  qint64 id = -1;
  const bool stored = InTransaction([&] {
    // Checked inside the transaction, next to the insert that depends on it, whatever a window has
    // tested before.
    if (!IsStorableUserName(user.name) || UserNameExists(user.name))
      return false;
    DebugTrace(u"Adding the user %s\n", user.name);
    id = ExecuteInsert(QStringLiteral("insert into UserList(UserName,UserPsw,UserRight,UserSex,"
                                      "UserPhone,Info,RememberPwd,DefaultUser,UserLevel) "
                                      "values(?,?,?,?,?,?,?,?,?)"),
                       {user.name, HashPassword(user.password), user.rights, user.sex, user.phone,
                        user.info, 0, 0, kOrdinaryUserLevel});
    // The assignments need the new id, so the user row comes first.
    return id > 0 && InsertAssignments(int(id), assignments);
  });
  // id may already be set when an assignment fails, so the result follows stored and not id.
  return stored ? int(id) : -1;
}

bool DeleteUser(int userId) {
  // Users are the administrators' to manage: the store itself refuses anyone else.
  if (!TreeContext().IsAdministrator())
    return false;
  // Takes the user's rows out of all three tables as one unit; the chain stops at the first
  // statement that fails.
  return InTransaction([userId] {
    return ExecuteSql(QStringLiteral("delete * from UserList where UserID = ?"), {userId}) &&
           ExecuteSql(QStringLiteral("delete * from DeviceAssignInfo where UserID = ?"),
                      {userId}) &&
           ExecuteSql(QStringLiteral("DELETE FROM [GroupCHMng] where UserID=?"), {userId});
  });
}

// An empty result covers both a failed query and an unknown id; callers cannot tell the two apart.
std::optional<UserDetails> ReadUser(int userId) {
  db::Recordset rs =
      OpenRecordset(QStringLiteral("SELECT * FROM [UserList] where UserID = ?"), {userId});
  if (!rs.IsOpen() || rs.IsEOF())
    return std::nullopt;
  UserDetails user;
  user.UserID = Int(rs, "UserID");
  user.UserName = Text(rs, "UserName");
  user.UserPhone = Text(rs, "UserPhone");
  user.Info = Text(rs, "Info");
  // This is the column as stored, which the writers here fill from HashPassword, so it cannot be
  // compared with typed text directly.
  user.UserPsw = Text(rs, "UserPsw");
  user.UserRight = Int(rs, "UserRight");
  user.UserLevel = Int(rs, "UserLevel");
  return user;
}

bool StoreUserRights(int userId, UserRights rights) {
  return ExecuteSql(QStringLiteral("update UserList set UserRight = ? where UserID = ?"),
                    {rights, userId});
}

bool StoreUserInfo(int userId, const QString& name, const QString& phone, const QString& info) {
  return InTransaction([&] {
    // The name rules run first, and a refused name leaves phone and information unwritten as well.
    return IsStorableUserName(name) && !UserNameExists(name, userId) &&
           ExecuteSql(
               QStringLiteral(
                   "update UserList set UserName = ?,UserPhone = ?, Info = ? where UserID = ?"),
               {name, phone, info, userId});
  });
}

bool StoreUserPassword(int userId, const QString& password) {
  return InTransaction([&] {
    // In SQL an update that matches no row is not an error, so the user is looked up first to make
    // a missing one a failure. The same update clears RememberPwd along with the old password.
    return ReadUser(userId).has_value() &&
           ExecuteSql(QStringLiteral("Update [UserList] Set UserPsw = ?,RememberPwd = 0 where "
                                     "UserID = ?"),
                      {HashPassword(password), userId});
  });
}

// A failed query gives an empty vector, just as a user without assignments does.
std::vector<AssignmentRow> ReadAssignments(int userId) {
  std::vector<AssignmentRow> rows;
  for (db::Recordset rs = OpenRecordset(
           QStringLiteral("SELECT * FROM [DeviceAssignInfo] where UserID=? order by ID asc"),
           {userId});
       rs.IsOpen() && !rs.IsEOF(); rs.MoveNext())
    rows.push_back({Int(rs, "DevType"), Int(rs, "DevID"), Int(rs, "ParentID")});
  return rows;
}

// An administrator replaces the whole set. Anyone else replaces just the part given to them: if
// rows A and B are stored and only A is given, A is deleted and B stays.
bool ReplaceAssignments(int userId, const std::vector<AssignmentRow>& rows) {
  return InTransaction([&] {
    if (TreeContext().IsAdministrator())
      return ExecuteSql(QStringLiteral("DELETE FROM [DeviceAssignInfo] where UserID = ?"),
                        {userId}) &&
             InsertAssignments(userId, rows);
    for (const AssignmentRow& row : ReadAssignments(userId))
      if (IsRowGiven(row) &&
          !ExecuteSql(QStringLiteral("DELETE FROM [DeviceAssignInfo] where UserID = ? and "
                                     "DevType = ? and DevID = ?"),
                      {userId, row.DevType, row.DevID}))
        return false;
    // New rows are filtered by the same test as the deletions, so a row for an object that is not
    // given is dropped silently and the call can still succeed.
    std::vector<AssignmentRow> given;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(given), IsRowGiven);
    return InsertAssignments(userId, given);
  });
}

bool DeleteAssignment(int userId, int devType, int devId) {
  // The parent is passed as 0 because IsRowGiven looks at the type and the id alone.
  if (!IsRowGiven({devType, devId, 0}))
    return false;
  return ExecuteSql(QStringLiteral("DELETE FROM [DeviceAssignInfo] where DevType = ? and DevID = "
                                   "? and UserID = ?"),
                    {devType, devId, userId});
}

AssignmentRow AssignmentOf(const CDeviceBase& object) {
  return {object.GetDevType(), int(object.GetDevID()), int(object.GetParentDevID())};
}

// Null pointers are skipped, so the result can be shorter than the input; the order is kept.
std::vector<AssignmentRow> AssignmentsOf(const std::vector<CDeviceBase*>& objects) {
  std::vector<AssignmentRow> rows;
  for (const CDeviceBase* object : objects)
    if (object)
      rows.push_back(AssignmentOf(*object));
  return rows;
}

std::vector<AssignmentRow> TreeAssignments(const QTreeWidgetItem* root) {
  std::vector<AssignmentRow> rows;
  if (!root)
    return rows;
  // The root's own object is added here because CollectBranch starts with the children; its camera
  // test does not apply to the root.
  if (const CDeviceBase* object = TBaseTree::ItemObject(root))
    rows.push_back(AssignmentOf(*object));
  CollectBranch(root, rows);
  return rows;
}
