/*
 * Feeds statements in the Jet dialect to TranslateJetSql and compares them with the SQLite text
 * expected, then checks the helpers that quote values, names and LIKE patterns. Text inside quotes
 * or brackets must pass through unchanged.
 */
#include "platform/SqlText.h"

#include <gtest/gtest.h>

TEST(SqlText, JetDialectBecomesSqlite) {
  // Dates are padded as they change quotes: #2024-3-5 7:08:09# becomes '2024-03-05 07:08:09'. "top
  // 5" moves to the end as "limit 5". A counter column takes over its own PRIMARY KEY or NOT NULL,
  // so neither appears twice.
  const struct {
    const char* jet;
    const char* sqlite;
  } cases[] = {
      {"delete FROM [Log] where OperationTime < #2024-03-05 07:08:09#",
       "delete FROM [Log] where OperationTime < '2024-03-05 07:08:09'"},
      {"SELECT * FROM [Log] where OperationTime > #2024-3-5 7:08:09# and OperationTime < "
       "#2024/12/31#",
       "SELECT * FROM [Log] where OperationTime > '2024-03-05 07:08:09' and OperationTime < "
       "'2024-12-31'"},
      {"delete * from DeviceAssignInfo where UserID = 3",
       "delete from DeviceAssignInfo where UserID = 3"},
      {"DELETE  *  FROM [MapPinMng] where PinID = 4", "DELETE  FROM [MapPinMng] where PinID = 4"},
      {"select top 5 * from [Log] order by OperationTime desc",
       "select * from [Log] order by OperationTime desc limit 5"},
      {"create table T (ID COUNTER PRIMARY KEY, Name TEXT(50))",
       "create table T (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT(50))"},
      {"CREATE TABLE T ([ID] counter(1,1) NOT NULL, X LONG)",
       "CREATE TABLE T ([ID] INTEGER PRIMARY KEY AUTOINCREMENT, X LONG)"},
      {"create table T (ID autoincrement, X int)",
       "create table T (ID INTEGER PRIMARY KEY AUTOINCREMENT, X int)"},
      // SQLite's own forms and everything quoted stay as they are.
      {"create table T (ID INTEGER PRIMARY KEY AUTOINCREMENT)",
       "create table T (ID INTEGER PRIMARY KEY AUTOINCREMENT)"},
      {"update Log set DETAIL = 'delete * from x #2024-01-01# top 3' where ID = 1",
       "update Log set DETAIL = 'delete * from x #2024-01-01# top 3' where ID = 1"},
      {"select * from [delete * from] where [#1#] = '#1#'",
       "select * from [delete * from] where [#1#] = '#1#'"},
      {"select * from T where a = '#'' #2024-01-01#'",
       "select * from T where a = '#'' #2024-01-01#'"},
      {"select 1 # not a date #", "select 1 # not a date #"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TranslateJetSql(QString::fromUtf8(c.jet)).toStdString(), c.sqlite);
}

TEST(SqlText, QuotingHelpers) {
  EXPECT_EQ(SqlQuote("O'Brien's"), "'O''Brien''s'");
  EXPECT_EQ(SqlQuote(""), "''");
  EXPECT_EQ(SqlName("DevMng"), "[DevMng]");
  EXPECT_EQ(SqlName("TriggerID_md"), "[TriggerID_md]");
  // A name that is not a plain identifier gives an empty string instead of being quoted, so
  // callers must check for that.
  for (const char* bad : {"", "a b", "x]; drop table y", "1abc", "a-b", "[x]"})
    EXPECT_TRUE(SqlName(bad).isEmpty()) << bad;
  // Percent, underscore and backslash each get a backslash in front. SQLite has no default escape
  // character, so the LIKE needs an ESCAPE clause naming it.
  EXPECT_EQ(SqlLikeContains("50%_a\\b"), "%50\\%\\_a\\\\b%");
}
