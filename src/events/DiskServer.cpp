#include "events/DiskServer.h"

#include "foundation/DebugTrace.h"
#include "foundation/RecordingFolders.h"
#include "platform/WindowMessages.h"

#include <QDir>
#include <QStorageInfo>

#include <algorithm>
#include <map>

TDiskServer& TDiskServer::Instance() {
  static TDiskServer server;
  return server;
}

void TDiskServer::OnRecordOptionsChanged(const RECORD_CONFIG& block, int changed) {
  std::unique_lock lock(optionsMutex_);
  const QString previous = currentDisk_;
  const bool keep = changed != 0 && !previous.isEmpty() && block.ResSize == options_.ResSize &&
                    std::find(block.Disk.begin(), block.Disk.end(), previous) != block.Disk.end();
  options_ = block;
  if (keep) {
    DebugTrace(u"Record options keep the current disk [%s]; no switch\n", previous);
    return;
  }
  currentDisk_ = ChooseRecordDisk();
  if (changed == 0)
    return;
  DebugTrace(u"Record options changed; the recording disk is chosen again\n");
  const bool moved = currentDisk_ != previous;
  const HWND target = mainWindow_;
  lock.unlock();
  if (moved)
    PostMessage(target, WM_DISK_RESTART_RECORD, 0, 0);
}

QString TDiskServer::AllocRecordPath(const QString& name, const QString&, long, int kind) {
  std::unique_lock lock(optionsMutex_);
  const QString disk = currentDisk_.isEmpty() ? DefaultRecordingFolder() : currentDisk_;
  const qint64 reserve = qint64(options_.ResSize) << 20;
  lock.unlock();
  QDir().mkpath(disk);
  const QStorageInfo volume(disk);
  if (!volume.isValid() || volume.bytesAvailable() <= reserve)
    return {};
  const QString root = kind == 2 ? QStringLiteral("TavmoFile/REAL/Alarm/")
                                 : QStringLiteral("TavmoFile/REAL/Normal/");
  return (disk.endsWith('/') ? disk : disk + '/') + root + name;
}

RECORD_CONFIG TDiskServer::GetRecordOptions() const {
  std::lock_guard lock(optionsMutex_);
  return options_;
}

QString TDiskServer::GetCurrentDisk() const {
  std::lock_guard lock(optionsMutex_);
  return currentDisk_;
}

void TDiskServer::SetMainWindow(HWND window) {
  std::lock_guard lock(optionsMutex_);
  mainWindow_ = window;
}

// The listed disk with the most free space, the first of equal ones (folders of one volume are
// equal); the default recording folder when none has any.
QString TDiskServer::ChooseRecordDisk() const {
  std::map<QString, qint64> freeOfVolume;
  QString best;
  qint64 bestFree = 0;
  for (const QString& disk : options_.Disk) {
    if (disk.isEmpty())
      continue;
    const QStorageInfo volume(disk);
    const auto [at, added] = freeOfVolume.try_emplace(volume.rootPath(), 0);
    if (added)
      at->second = volume.bytesAvailable();
    if (at->second > bestFree) {
      best = disk;
      bestFree = at->second;
    }
  }
  return best.isEmpty() ? DefaultRecordingFolder() : best;
}

int TDiskServer::StartDiskSrvr() {
  started_ = true;
  return 1;
}
