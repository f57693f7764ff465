#pragma once
// The device-list texts already built, so that a list asked for again while nothing it is built
// from has changed is not built again: a web client that polls costs a look-up, not a walk of the
// tables. A text holds for one database connection while that connection sees no change committed
// since (by any connection, its own included) and the stream-server registry holds the same
// servers. Thread-safe; each worker brings a connection of its own.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <map>
#include <mutex>

class VtduMgr;
namespace db {
class Connection;
}

class DeviceListCache {
public:
  // The user's text, its nodes numbered from 1.
  QByteArray Text(db::Connection& db, const QString& userName, int languageIndex,
                  const VtduMgr& registry);
  // How many texts were built rather than found.
  int Builds() const { return builds_; }

private:
  struct Texts {
    QByteArray version;
    std::map<QString, QByteArray> byUser;
  };

  std::mutex mutex_;
  std::map<const db::Connection*, Texts> texts_;
  std::atomic<int> builds_{0};
};
