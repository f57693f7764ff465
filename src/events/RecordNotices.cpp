/*
 * Remembers the last cause told for each scope, so that a failure that repeats is told once. Tell
 * answers whether the cause is new or changed, and Began forgets the scopes that a newly begun
 * file shows to be over, after which the same cause is told again. UnwritableFolderOf uses none of
 * that state and only looks at folders.
 */
#include "events/RecordNotices.h"

#include "foundation/DebugTrace.h"

#include <QFileInfo>

bool RecordNotices::Tell(const QString& scope, const QString& cause) {
  auto [at, fresh] = told_.try_emplace(scope, cause);
  // try_emplace leaves an existing entry as it is, so the old cause is still there to compare.
  if (!fresh && at->second == cause)
    return false;
  at->second = cause;
  TraceNoticeCause(scope, cause);
  return true;
}

void TraceNoticeCause(const QString& scope, const QString& cause) {
  DebugTrace(u"Notice cause: %s %s\n", scope, cause);
}

QStringList RecordNotices::Began(const QString& file, const QString& deviceGuid) {
  QStringList ended;
  for (auto scope = told_.begin(); scope != told_.end();) {
    // A scope ends when the file's path begins with it or when it is the device's own id.
    if (!file.startsWith(scope->first) && scope->first != deviceGuid) {
      ++scope;
      continue;
    }
    ended << scope->first;
    // erase returns the next entry, so only the branch that keeps an entry advances.
    scope = told_.erase(scope);
  }
  return ended;
}

QString UnwritableFolderOf(const QString& file, const QString& disk) {
  // Upwards from the file's folder to the disk, or to the first folder that exists off a disk.
  const QString top = disk.endsWith('/') ? disk.chopped(1) : disk;
  // The added slash keeps the disk /mnt/d1 from claiming a file under /mnt/d10.
  const bool onDisk = !top.isEmpty() && file.startsWith(top + '/');
  QStringList way;
  // Prepending puts the outermost folder first: /mnt/d1/rec/a.avi on disk /mnt/d1 gives /mnt/d1,
  // then /mnt/d1/rec. Off a disk the walk also ends at the root, whose path is itself.
  for (QString at = QFileInfo(file).path();; at = QFileInfo(at).path()) {
    way.prepend(at);
    if (onDisk ? at.size() <= top.size() : QFileInfo::exists(at) || at == QFileInfo(at).path())
      break;
  }
  for (const QString& at : way) {
    const QFileInfo info(at);
    if (!info.exists())
      return QString(); // made below a folder that can be written
    if (!info.isDir() || !info.isWritable())
      return at;
  }
  return QString();
}
