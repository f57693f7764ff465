#pragma once
// The rows of UserList as the login, exit and lock dialogs read them, and the password check
// that every one of them makes.

#include "users/UserRights.h"

#include <QString>

namespace db {
class Connection;
}

#include <vector>

struct UserRow {
  int UserID = 0;
  QString UserName;
  QString UserPsw; // the stored value: a hash, or a clear value of an older installation
  UserRights UserRight = 0;
  int UserLevel = 0;
  int RememberPwd = 0;
  int DefaultUser = 0;
};

// "SELECT * FROM [UserList] order by UserID asc": the rows in UserID order; none when the query
// failed (the database helpers have reported it).
std::vector<UserRow> ReadUserRows();
// The first row whose name equals the name, with or without regard to case; null when none.
const UserRow* FindUserRow(const std::vector<UserRow>& rows, const QString& name,
                           Qt::CaseSensitivity cs);

// The name a window takes from its edit: without the blanks around it. Names are judged and
// compared by the one rule of foundation/TypedName.h.
QString EnteredUserName(const QString& typed);

// Replaces every clear value of an older installation by its hash, through the connection given,
// so that no name answers faster than the others; the number replaced.
int HashClearPasswords(db::Connection& db);

// True when the password is the user's. A clear value of an older installation matches once:
// its hash then replaces it in the row (and in user.UserPsw).
bool CheckUserPassword(UserRow& user, const QString& password);
