#pragma once
// The database engine: one SQLCipher file behind a small ADO-like connection.
//
// Every call takes the connection's lock, so one connection serves the UI thread and the worker
// threads alike; a query copies its rows into the recordset before the lock is let go, so no
// cursor is ever shared between threads. Statements are written in the Jet dialect that the
// system's code uses and pass through TranslateJetSql. Values are bound as parameters ("?"),
// never pasted into the text. Field values are QVariants: an invalid QVariant is NULL, integers
// are qint64, reals double, texts QString and blobs QByteArray.

#include "platform/DbError.h"
#include "platform/DbRecordset.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>

struct sqlite3;

namespace db {

enum class OpenMode {
  Existing, // the file must exist
  Create,   // a missing file is created with mode 0600
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
  // Opens the file with the key (none for an empty key) and checks that the key reads it.
  // A busy file is waited for up to busyTimeoutMs. Null with the error on failure.
  static std::shared_ptr<Connection> Open(const QString& path, const QByteArray& key, OpenMode mode,
                                          Error* error = nullptr, int busyTimeoutMs = 5000);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  QString Path() const { return path_; }

  // Runs one statement; rowsChanged receives the rows it inserted, changed or deleted.
  bool Execute(const QString& sql, const QVariantList& params = {}, Error* error = nullptr,
               qint64* rowsChanged = nullptr);
  // Runs one INSERT and gives the key of the new row, read on the same lock.
  bool Insert(const QString& sql, const QVariantList& params, qint64* newKey,
              Error* error = nullptr);
  // Runs one query. The recordset is open and holds every row, or is closed and empty on error.
  Recordset Query(const QString& sql, const QVariantList& params = {}, Error* error = nullptr);

  // The lock every call takes; hold it to keep other threads out between calls.
  std::recursive_mutex& Mutex() const { return mutex_; }

private:
  friend class Transaction;
  Connection(sqlite3* handle, const QString& path) : db_(handle), path_(path) {}
  Error lastError() const;
  bool run(const QString& sql, const QVariantList& params, Error* error, Recordset* rows);

  sqlite3* db_;
  QString path_;
  mutable std::recursive_mutex mutex_;
  int savepoints_ = 0;
};

// A scope whose statements take effect together: Commit() keeps them, leaving the scope without
// it undoes them. Scopes nest. The connection's lock is held for the whole scope, so statements
// of other threads wait rather than mix into it.
class Transaction {
public:
  explicit Transaction(Connection& connection, Error* error = nullptr);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool IsActive() const { return active_; }
  bool Commit(Error* error = nullptr);
  void Rollback();

  // Runs work once the calling thread holds no transaction scope any more (at once when it holds
  // none), after the lock is let go: what may wait or run an event loop must not stall other
  // threads on the lock, nor slip its own statements into a scope that is then undone.
  static void AfterScopes(std::function<void()> work);

private:
  Connection& connection_;
  std::unique_lock<std::recursive_mutex> lock_;
  QString name_;
  bool active_ = false;
};

} // namespace db
