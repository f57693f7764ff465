// Runs a connection's statements along one private path, run(): translate the Jet text, prepare,
// bind, step, copy the rows out. Execute, Insert and Query hold the recursive lock around it, then
// read the handle's counters or give the recordset its connection. Transaction keeps the same lock
// for its lifetime and nests through savepoints named after the connection's depth counter. Work
// passed to AfterScopes waits in a per-thread queue until that thread's outermost scope has ended.
// The codec macro must come before sqlite3.h, which declares sqlite3_key only when it is set.
#define SQLITE_HAS_CODEC 1
#include "platform/DbConnection.h"

#include "platform/SqlText.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace db {

namespace {

// The low byte of an extended result code is its primary code: 517 (0x205, a kind of busy) becomes
// 5, which compares equal to kErrorBusy.
Error makeError(int code, const QString& message) { return Error{code & 0xFF, message}; }

void setError(Error* out, const Error& e) {
  if (out)
    *out = e;
}

// Creates a missing file with mode 0600, so that the engine never makes it readable by others.
bool createPrivateFile(const QString& path, Error* error) {
  const QByteArray name = QFile::encodeName(path);
  // O_EXCL makes the call fail on an existing file, so its content and mode stay as they are. The
  // umask can only take bits away from 0600.
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  // A file that is already there counts as success, so Create also opens existing databases.
  if (errno == EEXIST)
    return true;
  setError(error,
           makeError(
               kErrorCantOpen,
               QString("cannot create %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)))));
  return false;
}

// The index counts from 1, as the engine's parameters do. Returns the engine's result code.
int bindValue(sqlite3_stmt* stmt, int index, const QVariant& v) {
  if (!v.isValid() || v.isNull())
    return sqlite3_bind_null(stmt, index);
  switch (v.typeId()) {
  case QMetaType::Bool:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Long:
  case QMetaType::LongLong:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::UChar: return sqlite3_bind_int64(stmt, index, v.toLongLong());
  case QMetaType::ULong:
  // The engine's integers are signed 64-bit, so the bits are kept: 18446744073709551615 is stored
  // as -1.
  case QMetaType::ULongLong: return sqlite3_bind_int64(stmt, index, qint64(v.toULongLong()));
  case QMetaType::Double:
  case QMetaType::Float: return sqlite3_bind_double(stmt, index, v.toDouble());
  case QMetaType::QByteArray: {
    const QByteArray bytes = v.toByteArray();
    // SQLITE_TRANSIENT makes the engine take its own copy; bytes is gone when this function
    // returns, before the statement is stepped.
    return sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
  }
  default: break;
  }
  // Dates are stored as sortable text, the rest as its text form.
  QString text;
  // The format has no fraction of a second and no zone: 09:05:07.250 on 2 March 2024 is stored as
  // "2024-03-02 09:05:07".
  if (v.typeId() == QMetaType::QDateTime)
    text = v.toDateTime().toString("yyyy-MM-dd HH:mm:ss");
  else if (v.typeId() == QMetaType::QDate)
    text = v.toDate().toString("yyyy-MM-dd");
  else
    text = v.toString();
  // The length is in bytes, two for each UTF-16 unit: "abc" passes 6.
  return sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * sizeof(char16_t)),
                             SQLITE_TRANSIENT);
}

// Columns count from 0, unlike parameters. The type is asked for first, because reading a value in
// another form may convert it in place.
QVariant columnValue(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
  case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(stmt, i)));
  case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, i));
  case SQLITE_TEXT: {
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, i));
    // The byte count is asked for after the text, so that it measures the UTF-16 form; halved, it
    // gives the number of units.
    return QVariant(QString::fromUtf16(text, sqlite3_column_bytes16(stmt, i) / 2));
  }
  case SQLITE_BLOB: {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, i));
    return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, i)));
  }
  default: return QVariant();
  }
}

// "select * from <table> ..." reads one table whose rows can be written back: the rowid is
// selected in front of the columns.
thread_local const QRegularExpression editableQuery(
    R"re(^(\s*select\s+)\*\s+from\s+(?:\[(\w+)\]|"(\w+)"|(\w+))\s*(?:$|;|(?:where|order|group|limit)\b))re",
    QRegularExpression::CaseInsensitiveOption);

// Finalizes on every way out of run(). Finalizing a null statement does nothing, so a failed
// prepare needs no special case.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() { sqlite3_finalize(stmt); }
};

} // namespace

std::shared_ptr<Connection> Connection::Open(const QString& path, const QByteArray& key,
                                             OpenMode mode, Error* error, int busyTimeoutMs) {
  if (mode == OpenMode::Create && !createPrivateFile(path, error))
    return nullptr;
  sqlite3* handle = nullptr;
  // Without SQLITE_OPEN_CREATE a missing file is an error in Existing mode, and in Create mode the
  // file already exists by now.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
  int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, flags, nullptr);
  // The key has to be set before anything reads the file.
  if (rc == SQLITE_OK && !key.isEmpty())
    rc = sqlite3_key(handle, key.constData(), int(key.size()));
  if (rc == SQLITE_OK)
    rc = sqlite3_busy_timeout(handle, busyTimeoutMs);
  // The key is only tried on the first read: read the schema now.
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(handle, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open may still leave a handle, which holds the message and must be closed. The
    // message is copied first, since closing frees it.
    const QString message =
        handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(rc));
    setError(error, makeError(rc, QString("%1: %2").arg(path, message)));
    sqlite3_close(handle);
    return nullptr;
  }
  // The constructor is private, so std::make_shared cannot reach it.
  return std::shared_ptr<Connection>(new Connection(handle, path));
}

// run() finalizes its statements before it returns, so none is left to make the engine refuse the
// close.
Connection::~Connection() { sqlite3_close(db_); }

// Describes the handle's latest call, so it must be read before another call replaces the result.
Error Connection::lastError() const {
  return makeError(sqlite3_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)));
}

bool Connection::Execute(const QString& sql, const QVariantList& params, Error* error,
                         qint64* rowsChanged) {
  std::lock_guard lock(mutex_);
  // The count of this statement only: the engine's own count of the last change still holds the
  // rows of an earlier statement after one that changes none (a CREATE, an ALTER).
  const qint64 before = sqlite3_total_changes(db_);
  if (!run(sql, params, error, nullptr))
    return false;
  // With a running total of 10 before and 13 after, the caller gets 3. On failure rowsChanged is
  // left untouched.
  if (rowsChanged)
    *rowsChanged = sqlite3_total_changes(db_) - before;
  return true;
}

bool Connection::Insert(const QString& sql, const QVariantList& params, qint64* newKey,
                        Error* error) {
  std::lock_guard lock(mutex_);
  if (!run(sql, params, error, nullptr))
    return false;
  // An "insert or ignore" that meets a duplicate succeeds without a row. The last rowid would then
  // still be that of an earlier insert, so this is reported as an error.
  if (sqlite3_changes(db_) < 1) {
    setError(error, makeError(kErrorGeneric, "the statement inserted no row"));
    return false;
  }
  if (newKey)
    *newKey = sqlite3_last_insert_rowid(db_);
  return true;
}

Recordset Connection::Query(const QString& sql, const QVariantList& params, Error* error) {
  Recordset rows;
  std::lock_guard lock(mutex_);
  // Rows read before a failure are dropped with the local recordset; the caller never sees a
  // partial result.
  if (!run(sql, params, error, &rows))
    return Recordset();
  // The recordset shares ownership, so the connection outlives it for the write-back.
  rows.connection_ = shared_from_this();
  rows.open_ = true;
  return rows;
}

// Prepares and steps one statement under the lock; a query's rows go into rows.
bool Connection::run(const QString& sql, const QVariantList& params, Error* error,
                     Recordset* rows) {
  const QString text = TranslateJetSql(sql);
  QString table;
  QString prepared = text;
  if (rows) {
    const auto m = editableQuery.match(text);
    if (m.hasMatch()) {
      // Only one of the three name forms can match; the other captures are empty, so joining them
      // yields the name.
      table = m.captured(2) + m.captured(3) + m.captured(4);
      // In "select * from Items" the first capture "select " ends at 7, the star's position. Text
      // from 8 on is kept, which gives "select rowid, * from Items".
      prepared = m.captured(1) + "rowid, *" + text.mid(m.capturedEnd(1) + 1);
    }
  }
  Statement s;
  const void* tail = nullptr;
  int rc = sqlite3_prepare16_v2(db_, prepared.utf16(), int(prepared.size() * sizeof(char16_t)),
                                &s.stmt, &tail);
  if (rc != SQLITE_OK && !table.isEmpty()) {
    // Not a plain table after all (a view, say): read it without write-back.
    table.clear();
    prepared = text;
    // The failed prepare left the statement null, so reusing the pointer leaks nothing.
    rc = sqlite3_prepare16_v2(db_, prepared.utf16(), int(prepared.size() * sizeof(char16_t)),
                              &s.stmt, &tail);
  }
  if (rc != SQLITE_OK) {
    setError(error, lastError());
    return false;
  }
  // Text of blanks or comments alone prepares without error but yields no statement.
  if (!s.stmt) {
    setError(error, makeError(kErrorGeneric, "empty statement"));
    return false;
  }
  // One statement a call: a second one in the text is refused, never run.
  const auto* end = reinterpret_cast<const char16_t*>(prepared.utf16()) + prepared.size();
  const auto* rest = static_cast<const char16_t*>(tail);
  if (rest && rest < end) {
    Statement next;
    const int bytes = int((end - rest) * sizeof(char16_t));
    // Blanks or a comment after the semicolon prepare to null and are accepted. Another statement,
    // or text that does not parse, is refused here, before the first one has been stepped.
    if (sqlite3_prepare16_v2(db_, rest, bytes, &next.stmt, nullptr) != SQLITE_OK || next.stmt) {
      setError(error, makeError(kErrorGeneric, "more than one statement"));
      return false;
    }
  }
  // An unbound parameter would silently count as NULL, so the numbers must agree exactly.
  if (sqlite3_bind_parameter_count(s.stmt) != params.size()) {
    setError(error, makeError(kErrorGeneric, QString("the statement takes %1 values, %2 given")
                                                 .arg(sqlite3_bind_parameter_count(s.stmt))
                                                 .arg(params.size())));
    return false;
  }
  for (int i = 0; i < params.size(); ++i) {
    if (bindValue(s.stmt, i + 1, params[i]) != SQLITE_OK) {
      setError(error, lastError());
      return false;
    }
  }
  // When the table is known, column 0 is the rowid added above. It goes to rowids_ and stays out
  // of the names and values.
  const int first = table.isEmpty() ? 0 : 1;
  const int columns = sqlite3_column_count(s.stmt);
  if (rows) {
    rows->table_ = table;
    for (int i = first; i < columns; ++i)
      rows->names_ << QString::fromUtf16(
          static_cast<const char16_t*>(sqlite3_column_name16(s.stmt, i)));
  }
  // Without a recordset the rows are discarded, but stepping goes on to the end so that the
  // statement completes.
  while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    if (!rows)
      continue;
    std::vector<QVariant> row;
    row.reserve(size_t(columns - first));
    for (int i = first; i < columns; ++i)
      row.push_back(columnValue(s.stmt, i));
    rows->rows_.push_back(std::move(row));
    // Keeps rowids_ parallel to rows_ for an editable query; otherwise it stays empty.
    if (first)
      rows->rowids_.push_back(sqlite3_column_int64(s.stmt, 0));
  }
  if (rc != SQLITE_DONE) {
    setError(error, lastError());
    return false;
  }
  return true;
}

namespace {

// The calling thread's open scopes, on any connection, and the work waiting for them to end.
thread_local int openScopes = 0;
thread_local std::vector<std::function<void()>> afterScopes;

} // namespace

void Transaction::AfterScopes(std::function<void()> work) {
  if (openScopes > 0)
    afterScopes.push_back(std::move(work));
  else
    work();
}

Transaction::Transaction(Connection& connection, Error* error)
    : connection_(connection), lock_(connection.mutex_) {
  // Counted even if the savepoint fails below, because the destructor always counts down.
  ++openScopes;
  // The outermost scope is vz_0, one inside it vz_1. The lock is already held, so no other thread
  // can take the same number.
  name_ = QString("vz_%1").arg(connection_.savepoints_);
  active_ = connection_.Execute("savepoint " + name_, {}, error);
  if (active_)
    ++connection_.savepoints_;
}

Transaction::~Transaction() {
  Rollback();
  // The lock goes before the queued work runs; a queued call may wait on other threads that need
  // the connection.
  lock_.unlock();
  if (--openScopes > 0)
    return;
  // Work queued meanwhile may open scopes and queue more work of its own.
  while (!afterScopes.empty()) {
    // The batch is moved out first: work that queues more would otherwise change the vector while
    // it is being walked. The outer loop picks up the additions.
    const auto work = std::move(afterScopes);
    afterScopes.clear();
    for (const auto& w : work)
      w();
  }
}

bool Transaction::Commit(Error* error) {
  if (!active_) {
    setError(error, makeError(kErrorGeneric, "no transaction"));
    return false;
  }
  // Releasing the outermost savepoint commits; releasing an inner one merges its changes into the
  // enclosing scope, which can still undo them. On failure the scope stays active, so the
  // destructor rolls it back.
  if (!connection_.Execute("release " + name_, {}, error))
    return false;
  active_ = false;
  --connection_.savepoints_;
  return true;
}

void Transaction::Rollback() {
  if (!active_)
    return;
  connection_.Execute("rollback to " + name_);
  // "rollback to" undoes the changes but leaves the savepoint open; the release removes it and,
  // for the outermost, ends the transaction.
  connection_.Execute("release " + name_);
  active_ = false;
  --connection_.savepoints_;
}

} // namespace db
