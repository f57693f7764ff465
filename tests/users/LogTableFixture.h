/*
 * Creates a new database file with an empty Log table for each test and sets it as the connection
 * that the database helpers use until the test ends.
 */
#pragma once
// A database of the test's own that holds only the log table, made the application's connection.
#include "foundation/DbHelpers.h"
#include "platform/DbConnection.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

struct LogTableTest : ::testing::Test {
  TempHome home;
  std::shared_ptr<db::Connection> connection;

  void SetUp() override {
    db::Error error;
    connection = db::Connection::Open(home.path("SoftData.ini"), "k", db::OpenMode::Create, &error);
    ASSERT_TRUE(connection) << error.message.toStdString();
    ASSERT_TRUE(connection->Execute(
        "CREATE TABLE [Log] (ID INTEGER PRIMARY KEY AUTOINCREMENT, OperationTime TEXT DEFAULT '', "
        "UserName TEXT DEFAULT '', LogType INTEGER DEFAULT 0, LogSubType INTEGER DEFAULT 0, "
        "DETAIL TEXT DEFAULT '', UserID INTEGER DEFAULT 0)"));
    SetAppConnection(connection);
  }
  // Runs before the members are destroyed, so the global connection is released while the
  // temporary home still exists.
  void TearDown() override { SetAppConnection(nullptr); }
};
