#pragma once
// A program folder made by a first start, with an administrator "admin" whose remembered password
// and the automatic login start the program unattended.

#include "ProgramRun.h"

#include "foundation/XmlDom.h"
#include "platform/DbConnection.h"
#include "shell/DemoDevices.h"
#include "shell/LocalDatabase.h"
#include "users/PasswordHash.h"
#include "users/RememberedPassword.h"

#include <gtest/gtest.h>

#include <memory>

// The folder's database, open, with the user of the name, rights and level (1 administrator, 2
// ordinary) whose remembered password logs him in by himself; null (with the failure reported)
// when a step fails.
inline std::shared_ptr<db::Connection> SeedAutoLoginUser(const TempHome& home, const QString& name,
                                                         const QString& password, int rights,
                                                         int level) {
  {
    ProgramRun run(home);
    if (!run.Reached("CUserRegister: shown")) {
      ADD_FAILURE() << run.Trace().toStdString();
      return nullptr;
    }
  }
  auto db =
      db::Connection::Open(home.path("SoftData.ini"), DatabasePassword(), db::OpenMode::Existing);
  if (!db) {
    ADD_FAILURE() << "the first start made no database";
    return nullptr;
  }
  UserRow user;
  user.UserName = name;
  user.UserPsw = HashPassword(password);
  qint64 id = 0;
  if (!db->Insert("insert into UserList(UserName,UserPsw,UserRight,RememberPwd,DefaultUser,"
                  "UserLevel) values(?,?,?,'1','1',?)",
                  {name, user.UserPsw, QString::number(rights), level}, &id)) {
    ADD_FAILURE() << "the user was not stored";
    return nullptr;
  }
  user.UserID = int(id);
  RememberPassword(user);
  if (!SetSystemCfgText("AutoLogin", "1")) {
    ADD_FAILURE() << "the automatic login was not set";
    return nullptr;
  }
  return db;
}

// The same with an administrator "admin".
inline std::shared_ptr<db::Connection> SeedAutoLoginAdministrator(const TempHome& home,
                                                                  const QString& password) {
  return SeedAutoLoginUser(home, "admin", password, 0x7FFF, 1);
}

// Runs that record: the shipped 10 GB reserve would make them depend on the test machine's free
// space. The settings pages refuse a reserve this small, so only such runs take it.
inline bool KeepNoDiskReserve() { return SetSystemCfgText("ResSize", "0"); }

// The first demonstration device, armed, with its channel 1 "Door" under alarm plan 1, which
// records for the seconds given and takes a picture when asked; false when a step fails.
inline bool SeedArmedEntrance(db::Connection& db, const QString& address, int dataPort,
                              int recordSeconds, bool capture) {
  qint64 area = 0, dev = 0;
  return db.Insert("insert into AreaMng(AreaName,ParentAreaID) values('Site',0)", {}, &area) &&
         db.Insert("insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,ChannelNum,"
                   "LoginName,LoginPsw,IsDefence) values(?,?,?,?,?,?,?,?,?,?)",
                   {area, QString(kDemoDeviceNames[0]), address, dataPort, 80, kDemoDeviceType, 1,
                    "qorte", "qorte", 1},
                   &dev) &&
         db.Execute("insert into ChannelMng(DevID,ChNo,ChName,StreamType,TriggerID_md) "
                    "values(?,1,'Door',0,1)",
                    {dev}) &&
         db.Execute("update [Trigger] set AlarmRec=1, AlarmRecTime=?, AlarmCapture=? where ID=1",
                    {recordSeconds, capture ? 1 : 0});
}

// A home whose administrator logs in by himself, that keeps no disk reserve and holds the armed
// entrance above; false when a step fails.
inline bool SeedArmedHome(const TempHome& home, const QString& address, int dataPort,
                          int recordSeconds, bool capture) {
  const auto db = SeedAutoLoginAdministrator(home, "admin-pw");
  return db && KeepNoDiskReserve() &&
         SeedArmedEntrance(*db, address, dataPort, recordSeconds, capture);
}
