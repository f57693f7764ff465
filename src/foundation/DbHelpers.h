#pragma once
// The database access helpers: every read and write of a row goes through these functions over
// the application's connection. No error escapes them: each failure is reported once to the
// error sink and the function returns its default.
//
// Values from outside the program are bound as parameters ("?" in the text, in order); table and
// column names must be plain names. Texts keep every character (UTF-8 in the file) whatever their
// length.

#include "platform/DbConnection.h"

#include <QString>
#include <QVariant>

#include <cstdint>

#include <functional>
#include <memory>

// The connection the helpers use; the application sets it once it has opened the file.
void SetAppConnection(std::shared_ptr<db::Connection> connection);
std::shared_ptr<db::Connection> AppConnection();

// Where failures go, with the engine's message. The default only logs them; the application
// installs one that shows the system's message box. The sink may be called on any thread and is
// never called with the connection's lock held: a failure inside a transaction reaches it when
// the thread's outermost transaction has ended. Returns the sink it replaces.
using DbErrorSink = std::function<void(const QString& message)>;
DbErrorSink SetDbErrorSink(DbErrorSink sink);
void ReportDbError(const QString& message);
// Statements of ExecuteSql and ExecuteInsert that wrote at least one row, since the start: a
// fault that lets no write through leaves it unchanged, and so does a statement that changed
// nothing.
std::uint64_t DbWritesDone();

// A query's rows; closed and empty when it failed.
db::Recordset OpenRecordset(const QString& sql, const QVariantList& params = {});
// Runs one INSERT, UPDATE or DELETE; true when it ran.
bool ExecuteSql(const QString& sql, const QVariantList& params = {});
// The same, leaving the report of a failure to the caller: its message goes to *error.
bool ExecuteSqlUnreported(const QString& sql, const QVariantList& params, QString* error);
// Runs one INSERT; the key of the new row, or -1 when it failed.
qint64 ExecuteInsert(const QString& sql, const QVariantList& params = {});

// Runs the statements of fn on the application's connection in one transaction; false, with
// nothing kept, when fn fails or the transaction cannot begin or commit (reported).
template <class Fn> bool InTransaction(Fn fn) {
  const std::shared_ptr<db::Connection> connection = AppConnection();
  if (!connection)
    return false;
  db::Error error;
  db::Transaction transaction(*connection, &error);
  if (!transaction.IsActive()) {
    ReportDbError(error.message);
    return false;
  }
  if (!fn())
    return false;
  if (!transaction.Commit(&error)) {
    ReportDbError(error.message);
    return false;
  }
  return true;
}

// Row counts; 0 when the query failed, which ok tells apart from an empty result.
int GetRecordCount(const QString& sql, const QVariantList& params = {}, bool* ok = nullptr);
int QueryRecordCount(const QString& sql, const QVariantList& params = {}, bool* ok = nullptr);
int GetTableRowCount(const QString& table, bool* ok = nullptr);

// The column of the first row whose key column equals key; "" when none.
QString GetFieldTextByKey(const QString& table, const QString& column, const QString& keyColumn,
                          int key);
// The column of the newest row of the table; -1 for an empty table or a NULL value. A caller that
// has just inserted a row takes its key from ExecuteInsert instead: that one cannot see another
// thread's row.
int GetLastRowFieldInt(const QString& table, const QString& column);
// Sets column to matchValue in the rows whose keyColumn equals keyValue (ignoring case) and to
// otherValue in all others; all rows change or none.
bool SetColumnByKey(const QString& table, const QString& keyColumn, const QString& column,
                    const QString& otherValue, const QString& keyValue, const QString& matchValue);
// The lowest number from 0 to limit - 1 that no row of the query holds in column (numbers 0 to
// 499 are looked at); limit when all are taken, 0 for a limit of 0 or below or an empty result.
int GetFirstFreeNumber(int limit, const QString& sql, const QString& column,
                       const QVariantList& params = {});
// The column of the row at index (0 is the first row); "" when there is none.
QString GetFieldTextAt(const QString& table, const QString& column, int index);

// A field value as text ("" for NULL) and as a number (its leading decimal digits; 0 for NULL).
QString VariantToString(const QVariant& value);
int VariantToInt(const QVariant& value);
