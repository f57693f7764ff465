/*
 * Runs SQL for the rest of the program over one shared connection and turns failures into a report
 * plus a neutral result such as false, -1 or an empty text. The helpers fetch the connection for
 * each call, so SetAppConnection must come first. Errors go through ReportDbError to the installed
 * sink, or to the log when there is none. Values are bound as parameters, while table and key
 * names placed in a statement pass through SqlName. One mutex guards the connection and the sink;
 * the write counter is atomic.
 */
#include "foundation/DbHelpers.h"

#include "foundation/DebugTrace.h"
#include "platform/SqlText.h"

#include <QtGlobal>

#include <array>
#include <atomic>
#include <climits>
#include <mutex>

namespace {

std::mutex stateMutex;
std::shared_ptr<db::Connection> appConnection;
DbErrorSink errorSink;
std::atomic<std::uint64_t> writesDone{0};

void logError(const QString& message) { qWarning("Database error: %s", qUtf8Printable(message)); }

// The connection, or null after reporting that there is none.
std::shared_ptr<db::Connection> connectionOrReport() {
  auto c = AppConnection();
  if (!c)
    ReportDbError("No database connection");
  return c;
}

// "[name]", or empty after reporting a name that could change the statement.
QString nameOrReport(const QString& name) {
  const QString quoted = SqlName(name);
  if (quoted.isEmpty())
    ReportDbError(QString("Invalid table or column name \"%1\"").arg(name));
  return quoted;
}

// The field of the current row as text; false after reporting a failed read.
bool readText(const db::Recordset& rs, const QString& column, QString* text) {
  const QVariant v = rs.Field(column);
  if (rs.LastError()) {
    ReportDbError(rs.LastError().message);
    return false;
  }
  *text = VariantToString(v);
  return true;
}

int countRows(const QString& sql, const QVariantList& params, bool* ok) {
  db::Recordset rs = OpenRecordset(sql, params);
  // Lets the caller tell a query that found no rows from one that did not open, as both can count
  // 0.
  if (ok)
    *ok = rs.IsOpen();
  return int(std::min<qsizetype>(rs.RecordCount(), INT_MAX));
}

} // namespace

void SetAppConnection(std::shared_ptr<db::Connection> connection) {
  std::lock_guard lock(stateMutex);
  appConnection = std::move(connection);
}

// Returns a shared pointer, so a statement under way keeps its connection alive even when
// SetAppConnection replaces it meanwhile.
std::shared_ptr<db::Connection> AppConnection() {
  std::lock_guard lock(stateMutex);
  return appConnection;
}

std::uint64_t DbWritesDone() { return writesDone; }

DbErrorSink SetDbErrorSink(DbErrorSink sink) {
  std::lock_guard lock(stateMutex);
  // Leaves the previous sink in the parameter, so the caller gets it back and can restore it
  // later.
  std::swap(errorSink, sink);
  return sink;
}

void ReportDbError(const QString& message) {
  DebugTrace(u"Database error: %s\n", message);
  // A failure inside a caller's transaction is reported once that transaction has let go of the
  // lock: the sink may show a modal box.
  db::Transaction::AfterScopes([message] {
    // The sink is looked up when the report is delivered, and copied so that it runs without the
    // mutex. Called under the lock, a sink that used AppConnection or another function taking this
    // mutex would deadlock.
    DbErrorSink sink;
    {
      std::lock_guard lock(stateMutex);
      sink = errorSink;
    }
    if (sink)
      sink(message);
    else
      logError(message);
  });
}

db::Recordset OpenRecordset(const QString& sql, const QVariantList& params) {
  const auto c = connectionOrReport();
  if (!c)
    return {};
  db::Error e;
  db::Recordset rs = c->Query(sql, params, &e);
  if (e)
    ReportDbError(e.message);
  return rs;
}

bool ExecuteSql(const QString& sql, const QVariantList& params) {
  QString error;
  if (ExecuteSqlUnreported(sql, params, &error))
    return true;
  ReportDbError(error);
  return false;
}

bool ExecuteSqlUnreported(const QString& sql, const QVariantList& params, QString* error) {
  const auto c = AppConnection();
  // Preset for the case without a connection, where Execute is not reached. The error pointer must
  // not be null, since a failure writes through it unchecked.
  db::Error e{db::kErrorGeneric, "No database connection"};
  qint64 changed = 0;
  if (c && c->Execute(sql, params, &e, &changed)) {
    // A statement that found nothing to change (a purge of an empty range) also runs on a full
    // disk: only one that wrote something tells that writing works again.
    if (changed > 0)
      ++writesDone;
    return true;
  }
  *error = e.message;
  return false;
}

qint64 ExecuteInsert(const QString& sql, const QVariantList& params) {
  const auto c = connectionOrReport();
  if (!c)
    return -1;
  db::Error e;
  qint64 key = -1;
  if (c->Insert(sql, params, &key, &e)) {
    ++writesDone;
    return key;
  }
  ReportDbError(e.message);
  return -1;
}

int GetRecordCount(const QString& sql, const QVariantList& params, bool* ok) {
  return countRows(sql, params, ok);
}

int QueryRecordCount(const QString& sql, const QVariantList& params, bool* ok) {
  return countRows(sql, params, ok);
}

int GetTableRowCount(const QString& table, bool* ok) {
  // Set beforehand because a refused name returns without reaching countRows.
  if (ok)
    *ok = false;
  const QString t = nameOrReport(table);
  return t.isEmpty() ? 0 : countRows("select * from " + t, {}, ok);
}

QString GetFieldTextByKey(const QString& table, const QString& column, const QString& keyColumn,
                          int key) {
  const QString t = nameOrReport(table);
  // The key column is checked only when the table name passed, so one call reports at most one bad
  // name.
  const QString k = t.isEmpty() ? QString() : nameOrReport(keyColumn);
  if (k.isEmpty())
    return {};
  db::Recordset rs = OpenRecordset(QString("select * from %1 where %2 = ?").arg(t, k), {key});
  QString text;
  // A key with no row gives an empty text without a report; only a failed read is reported.
  if (rs.IsBOF() || !readText(rs, column, &text))
    return {};
  return text;
}

int GetLastRowFieldInt(const QString& table, const QString& column) {
  const QString t = nameOrReport(table);
  if (t.isEmpty())
    return -1;
  // The newest row is the one with the highest rowid: keys are never reused.
  db::Recordset rs = OpenRecordset(QString("select * from %1 order by rowid desc limit 1").arg(t));
  if (rs.IsBOF())
    return -1;
  const QVariant v = rs.Field(column);
  if (rs.LastError()) {
    ReportDbError(rs.LastError().message);
    return -1;
  }
  // A null field gives -1 just like an empty table, so a stored -1 cannot be told from either.
  return v.isNull() ? -1 : VariantToInt(v);
}

bool SetColumnByKey(const QString& table, const QString& keyColumn, const QString& column,
                    const QString& otherValue, const QString& keyValue, const QString& matchValue) {
  const QString t = nameOrReport(table);
  const auto c = t.isEmpty() ? nullptr : connectionOrReport();
  if (!c)
    return false;
  db::Error e;
  {
    // Reading and updating share one transaction, so the rows change together or not at all. When
    // it does not become active, the error it left in e keeps the loop from running.
    db::Transaction transaction(*c, &e);
    db::Recordset rs =
        transaction.IsActive() ? c->Query("select * from " + t, {}, &e) : db::Recordset();
    for (; !e && !rs.IsEOF(); rs.MoveNext()) {
      const QString key = VariantToString(rs.Field(keyColumn));
      // Every row is written, not just the matching one: with key value "B", the rows A, b and C
      // get otherValue, matchValue and otherValue. This suits a column that marks one row as the
      // chosen one.
      const bool match = key.compare(keyValue, Qt::CaseInsensitive) == 0;
      // The error of reading the key is tested first, so a row whose key could not be read is not
      // written. Any failure lands in e, which ends the loop and skips the commit.
      if (rs.LastError() || !rs.SetField(column, match ? matchValue : otherValue) || !rs.Update())
        e = rs.LastError();
    }
    if (!e)
      transaction.Commit(&e);
  } // a failure undoes every row; the lock is let go before the report
  if (e)
    ReportDbError(e.message);
  return !e;
}

// Finds the smallest number from 0 that no row uses: with 0, 1 and 3 taken and a limit of 10 it
// returns 2. No rows, or a limit of 0 or less, give 0; when all numbers below the limit are taken
// the result is the limit itself, which callers must read as none free.
int GetFirstFreeNumber(int limit, const QString& sql, const QString& column,
                       const QVariantList& params) {
  std::array<bool, 500> taken{};
  db::Recordset rs = OpenRecordset(sql, params);
  if (rs.IsBOF())
    return 0;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    const QVariant v = rs.Field(column);
    if (rs.LastError()) {
      ReportDbError(rs.LastError().message);
      break; // the search runs over the numbers read so far
    }
    const int n = VariantToInt(v);
    // The bounds check keeps a negative or large stored number from indexing outside the array.
    if (n >= 0 && n < int(taken.size()))
      taken[size_t(n)] = true;
  }
  if (limit <= 0)
    return 0;
  for (int n = 0; n < limit; ++n)
    if (n >= int(taken.size()) || !taken[size_t(n)])
      return n;
  return limit;
}

QString GetFieldTextAt(const QString& table, const QString& column, int index) {
  const QString t = nameOrReport(table);
  if (t.isEmpty())
    return {};
  db::Recordset rs = OpenRecordset("select * from " + t);
  // An empty table ends here without a report, before any move or read.
  if (rs.IsBOF())
    return {};
  rs.Move(index);
  QString text;
  return readText(rs, column, &text) ? text : QString();
}

QString VariantToString(const QVariant& value) {
  if (!value.isValid() || value.isNull())
    return {};
  // Bytes are read as UTF-8, so text stored as a blob comes out like ordinary text.
  if (value.typeId() == QMetaType::QByteArray)
    return QString::fromUtf8(value.toByteArray());
  return value.toString();
}

// Reads a leading integer and ignores what follows: " 12ab" gives 12, "-7.9" gives -7, and null or
// "abc" gives 0.
int VariantToInt(const QVariant& value) {
  const QString text = VariantToString(value).trimmed();
  qsizetype i = 0;
  const bool negative = i < text.size() && text[i] == u'-';
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
    ++i;
  qint64 n = 0;
  // Capping at INT_MAX + 1 on each digit keeps a long number from overflowing, yet leaves room for
  // INT_MIN after the sign. "99999999999" ends as 2147483647.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    n = std::min<qint64>(n * 10 + (text[i].unicode() - u'0'), qint64(INT_MAX) + 1);
  n = negative ? -n : n;
  return int(std::clamp<qint64>(n, INT_MIN, INT_MAX));
}
