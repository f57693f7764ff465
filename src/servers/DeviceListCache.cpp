/*
 * Text looks up a user's list under the connection and its current version, and builds it when
 * absent. The version is read before the build, so a change made meanwhile leaves the stored text
 * under an outdated version and the next call discards it. The mutex is not held while building,
 * so simultaneous calls may build the same list twice.
 */
#include "servers/DeviceListCache.h"

#include "foundation/DbHelpers.h"
#include "platform/DbConnection.h"
#include "servers/DeviceListText.h"
#include "servers/VtduMgr.h"

namespace {

// Bounds what one connection keeps: the texts of this many users.
constexpr std::size_t kUsersKept = 64;

// Changes when anything the text is built from may have changed; empty when that cannot be told.
QByteArray Version(db::Connection& db, const VtduMgr& registry) {
  // data_version moves only for commits by other connections, while total_changes counts this
  // connection's own row changes, so both are needed.
  db::Recordset others = db.Query("PRAGMA data_version");
  db::Recordset own = db.Query("select total_changes() as n");
  if (!others.IsOpen() || others.IsEOF() || !own.IsOpen() || own.IsEOF())
    return {};
  QByteArray version = QByteArray::number(others.Field("data_version").toLongLong()) + '/' +
                       QByteArray::number(own.Field("n").toLongLong());
  VtduInfo server;
  for (int i = 0; registry.GetVtduByIndex(i, server) == 0; ++i)
    version += '/' + QByteArray::number(server.SvrID) + ':' + server.SvrIP + ':' +
               QByteArray::number(server.svrPort);
  return version;
}

} // namespace

QByteArray DeviceListCache::Text(db::Connection& db, const QString& userName, int languageIndex,
                                 const VtduMgr& registry) {
  const QByteArray version = Version(db, registry);
  if (!version.isEmpty()) {
    std::lock_guard lock(mutex_);
    Texts& texts = texts_[&db];
    if (texts.version != version) {
      texts.version = version;
      texts.byUser.clear();
    }
    const auto it = texts.byUser.find(userName);
    if (it != texts.byUser.end())
      return it->second;
  }
  QByteArray text;
  int node = 1;
  BuildDeviceListText(db, &text, &node, userName, languageIndex, registry);
  ++builds_;
  if (!version.isEmpty()) {
    std::lock_guard lock(mutex_);
    Texts& texts = texts_[&db];
    // Another call on this connection may have moved the version on during the build; this text is
    // then returned but not kept.
    if (texts.version == version) {
      // The 65th user empties the whole set before being stored.
      if (texts.byUser.size() >= kUsersKept)
        texts.byUser.clear();
      texts.byUser[userName] = text;
    }
  }
  return text;
}
