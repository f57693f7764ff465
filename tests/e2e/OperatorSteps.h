#pragma once
// Steps that whole-program runs share: what the program stored, read from its database while it
// runs, and the first administrator's registration at a first start.

#include "ProgramRun.h"
#include "XServer.h"

#include "foundation/LanTable.h"
#include "platform/DbConnection.h"
#include "shell/LocalDatabase.h"

#include <QStringList>
#include <gtest/gtest.h>

// The column "Row" of every row the query gives; "no database" when the file does not open.
inline QStringList Rows(const QString& path, const QString& sql) {
  const auto db = db::Connection::Open(path, DatabasePassword(), db::OpenMode::Existing);
  QStringList rows;
  if (!db)
    return {"no database"};
  for (db::Recordset rs = db->Query(sql); !rs.IsEOF(); rs.MoveNext())
    rows << rs.Field("Row").toString();
  return rows;
}

// Registers the first administrator "admin" with the password and waits for the main window.
inline void RegisterAdministrator(ProgramRun& run, const XServer& x, const QString& password) {
  ASSERT_TRUE(run.Reached("CUserRegister: shown")) << run.Trace().toStdString();
  ASSERT_TRUE(x.Focus(GetLanText(10515)));
  x.Type("admin");
  x.Key("Tab");
  x.Type(password);
  x.Key("Tab");
  x.Type(password);
  x.Key("Return");
  ASSERT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
}
