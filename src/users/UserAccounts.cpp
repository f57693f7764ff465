/*
 * Reads the user table into plain rows, finds a user by name and checks passwords, moving clear
 * stored values over to hashes on the way. A caller takes rows from ReadUserRows, picks one with
 * FindUserRow and hands it to CheckUserPassword, which may rewrite its UserPsw. HashClearPasswords
 * does the same conversion for the whole table without needing anyone to log in.
 */
#include "users/UserAccounts.h"

#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "platform/DbConnection.h"
#include "users/PasswordHash.h"

#include <utility>

std::vector<UserRow> ReadUserRows() {
  std::vector<UserRow> rows;
  db::Recordset rs = OpenRecordset("SELECT * FROM [UserList] order by UserID asc");
  for (; rs.IsOpen() && !rs.IsEOF(); rs.MoveNext()) {
    UserRow row;
    row.UserID = VariantToInt(rs.Field("UserID"));
    row.UserName = VariantToString(rs.Field("UserName"));
    row.UserPsw = VariantToString(rs.Field("UserPsw"));
    row.UserRight = VariantToInt(rs.Field("UserRight"));
    row.UserLevel = VariantToInt(rs.Field("UserLevel"));
    row.RememberPwd = VariantToInt(rs.Field("RememberPwd"));
    row.DefaultUser = VariantToInt(rs.Field("DefaultUser"));
    rows.push_back(row);
  }
  return rows;
}

QString EnteredUserName(const QString& typed) { return typed.trimmed(); }

// The result points into rows, so it is valid just as long as that vector lives and is not
// resized.
const UserRow* FindUserRow(const std::vector<UserRow>& rows, const QString& name,
                           Qt::CaseSensitivity cs) {
  for (const UserRow& row : rows)
    if (row.UserName.compare(name, cs) == 0)
      return &row;
  return nullptr;
}

int HashClearPasswords(db::Connection& db) {
  // The clear values are collected first and updated after the recordset is gone, so the table is
  // not changed while it is being read.
  std::vector<std::pair<int, QString>> clear;
  for (db::Recordset rs = db.Query(QStringLiteral("SELECT UserID,UserPsw FROM [UserList]"));
       rs.IsOpen() && !rs.IsEOF(); rs.MoveNext()) {
    const QString stored = VariantToString(rs.Field("UserPsw"));
    if (!IsPasswordHash(stored))
      clear.emplace_back(VariantToInt(rs.Field("UserID")), stored);
  }
  int replaced = 0;
  // The old value in the where clause keeps a password that was changed since the read from being
  // overwritten. Each row costs one full derivation: 10 clear rows take 10 x 100,000 iterations.
  for (const auto& [id, stored] : clear)
    if (db.Execute(
            QStringLiteral("update [UserList] set UserPsw = ? where UserID = ? and UserPsw = ?"),
            {HashPassword(stored), id, stored})) {
      ++replaced;
      DebugTrace(u"User %d: clear password replaced by its hash\n", id);
    }
  return replaced;
}

bool CheckUserPassword(UserRow& user, const QString& password) {
  if (!VerifyPassword(user.UserPsw, password))
    return false;
  if (!IsPasswordHash(user.UserPsw)) {
    const QString hash = HashPassword(password);
    // The row in memory follows only when the database took the hash. After a failed update both
    // keep the clear value, the login still succeeds, and the next matching check tries again.
    if (ExecuteSql("update [UserList] set UserPsw = ? where UserID = ?", {hash, user.UserID})) {
      user.UserPsw = hash;
      DebugTrace(u"User %d: clear password replaced by its hash\n", user.UserID);
    }
  }
  return true;
}
