#pragma once
// The fixture of the user-window tests: the device-tree fixture's seeded database, cache and main
// tree, with an administrator and users in UserList and helpers that count rows.

#include "device/tree/TreeFixture.h"
#include "users/PasswordHash.h"
#include "users/UserTestSupport.h"

class UsersFixture : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    previousSink = SetDbErrorSink([this](const QString& m) { dbErrors << m; });
  }
  void TearDown() override {
    SetDbErrorSink(previousSink);
    TreeFixture::TearDown();
  }

  int AddUser(const QString& name, const QString& password, int level = 2, int rights = 0x740) {
    return int(
        ExecuteInsert("insert into UserList(UserName,UserPsw,UserRight,RememberPwd,"
                      "DefaultUser,UserLevel) values(?,?,?,?,?,?)",
                      {name, HashPassword(password, kTestHashIterations), rights, 0, 0, level}));
  }
  void LogInAs(int userId, int level, int rights) {
    TreeContext().UserID = userId;
    TreeContext().UserLevel = level;
    TreeContext().UserRights = DWORD(rights);
  }
  static int Count(const QString& sql, const QVariantList& params = {}) {
    return GetRecordCount(sql, params);
  }
  static QString StoredPassword(int userId) {
    return GetFieldTextByKey("UserList", "UserPsw", "UserID", userId);
  }

  DbErrorSink previousSink;
  QStringList dbErrors;
};
