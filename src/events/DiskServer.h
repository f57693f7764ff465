#pragma once
// TDiskServer: the one disk server of the process. It keeps a copy of the recording block, chooses
// the recording disk (a recording folder), hands out a device's record folder when a file starts,
// moves to another disk when the current one runs short, deletes day folders older than the
// options keep, and when no disk has room either deletes the oldest recorded day or asks the main
// window to stop every recording. Its thread checks the disks every 10 s.
//
// Invariants:
// - A day folder is deleted only on the disk thread, never today's nor a later one; a file start
//   on another thread at most asks the thread for a deletion, so it never blocks on one.
// - A file start looks at free space only (one statvfs a disk); it never walks folders.
// - A pending deletion, like the scans, never deletes today's day folder or a later one.
// - A folder that cannot be removed whole stays pending, kept in the program folder's
//   "DeleteInfo.xml", and is retried at each check, also after a restart. Only day folders below
//   the record roots of the configured disks are ever retried.
// - Messages to the main window are posted, never sent.
//
// The options and the current disk are guarded by the options lock, the pending list by its own.

#include "events/RecordConfig.h"
#include "foundation/Log.h"
#include "platform/Thread.h"
#include "platform/WinEvent.h"
#include "platform/WinTypes.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

inline constexpr unsigned WM_DISK_RESTART_RECORD = 2050;

// The record kinds of AllocRecordPath.
inline constexpr int kRecordKindNormal = 1;
inline constexpr int kRecordKindAlarm = 2;

// The free space of the file system a folder lies on, MB.
class FreeSpaceSource {
public:
  virtual ~FreeSpaceSource() = default;
  // 0 when the space cannot be read (a missing folder too).
  virtual std::int64_t FreeMB(const QString& folder) = 0;
};

// The space available to the program on the folder's file system (statvfs), MB; 0 and a trace
// with the system's error when it cannot be read.
std::int64_t GetDiskFreeMB(const QString& folder);

class TDiskServer {
public:
  static TDiskServer& Instance();

  // source: where free space comes from (null: the file systems themselves); it outlives the
  // server.
  explicit TDiskServer(FreeSpaceSource* source = nullptr);
  ~TDiskServer();
  TDiskServer(const TDiskServer&) = delete;
  TDiskServer& operator=(const TDiskServer&) = delete;

  // Takes a copy of the block. changed 0 (after loading the configuration): the current disk is
  // chosen from the block. changed 1 (after saving it): the current disk stays when it is still
  // listed and the reserved space is the same; otherwise it is chosen again, and a different one
  // posts WM_DISK_RESTART_RECORD to the main window.
  void OnRecordOptionsChanged(const RECORD_CONFIG& block, int changed);

  RECORD_CONFIG GetRecordOptions() const;
  QString GetCurrentDisk() const;
  // The target of the disk server's messages, stored by the main frame before the start.
  void SetMainWindow(HWND window);
  // Asked before a switch of disks: nonzero while a device records (the main frame's
  // IsAnyRecordingToMove). A switch while nothing records moves no recording, so it posts no
  // WM_DISK_RESTART_RECORD. Without a query every switch posts it.
  void SetRecordingQuery(std::function<int()> query);

  // Opens the log, reads back the pending deletions and starts the disk thread, once. 1 when the
  // thread runs.
  int StartDiskSrvr();
  // Ends the checks and joins the thread.
  void StopDiskSrvr();
  bool IsStarted() const { return thread_.joinable(); }
  // The time between two checks of the thread (10 s).
  void SetCheckInterval(int ms) { checkIntervalMs_ = ms; }

  // The record folder for a file of the device: the recording disk, the root of the kind and the
  // device name as one folder name ("<disk>TavmoFile/REAL/Normal/<name>"), or "" when no disk can
  // take the file. Moves to another disk when the current one is short (posting
  // WM_DISK_RESTART_RECORD); with none, policy 0 posts WM_DISK_FULL and policy 1
  // deletes the oldest day and looks again. Host name and port are not used.
  QString AllocRecordPath(const QString& deviceName, const QString& hostName, int rtspPort,
                          int kind);

  // Whether a disk other than the one given can take a file now (more than the reserve free, and
  // it can be written). Nothing changes.
  bool CanTakeOverFrom(const QString& disk) const;
  // Whether any recording disk can take a file now: the choice a file start makes.
  bool CanTakeFile() const { return CanTakeOverFrom(QString()); }

  // Whether the oldest day is being deleted: room is being made, and a start that found none may
  // try again at once afterwards.
  bool IsMakingRoom() const { return deleting_; }

  // One pass of the disk thread: pending deletions, expiry of both kinds, a deletion asked for by
  // a file start, then the free space of the current disk against the reserve. A disk at its
  // reserve hands the recording to one that can take over (WM_DISK_RESTART_RECORD, posted
  // whether or not anything records: the main window knows).
  void CheckDisk();
  // Deletes the day folders of the kind older than the options keep; the number deleted.
  int DeleteExpiredDays(int kind);
  // Deletes the oldest day of normal recordings on every disk (not today); 1 when a day went.
  int DeleteOldestDay();
  // The oldest day folder of the normal roots, "" when there is none.
  QString FindOldestDayFolder() const;
  // Deletes the day folder of every device of the normal roots whose folder name has a bracketed
  // part.
  void DeleteSameDay(const QString& day);
  // Removes the record files of 0 bytes left by a start that never got a frame (a crash), below
  // the day folders of every record root (all days, once after the start), or below today's and
  // yesterday's folders of the devices that record since.
  void RemoveEmptyRecordFiles(bool allDays);
  void RemoveEmptyRecordFilesOfDay(const QString& dayFolder, const QDateTime& now);
  // Empties and removes a folder; true when it is gone, else it is pending.
  bool DeleteFolder(const QString& path);
  // 1 when the path (letter case ignored) was pending and is no longer; the file is saved.
  int RemovePendingFolder(const QString& path);
  QStringList PendingDeletions() const;
  // The pending deletions of "DeleteInfo.xml" join the list; ones that are not day folders below
  // a record root of the configured disks are dropped.
  void LoadDeleteInfo();
  void SaveDeleteInfo();
  // 1 when the options name any disk.
  int HasRecordDisk() const;

  TLog& GetLog() { return log_; }
  static QString DeleteInfoPath();
  static QString LogFolder();
  // "TavmoFile/REAL/Normal/" (kind 1) or "TavmoFile/REAL/Alarm/" (kind 2), below a disk.
  static QString RecordRoot(int kind);
  // The record root of the kind on every recording disk of the options, each once.
  static QStringList RecordRoots(const RECORD_CONFIG& options, int kind);

private:
  struct DiskFigures {
    QStringList disks;
    std::vector<std::int64_t> freeMB;
  };
  DiskFigures ReadDisks(const RECORD_CONFIG& options) const;
  // Whether a file may start on the disk: listed, and more free space than the reserve.
  bool CheckDiskForAlloc(const QString& disk, int reserveMB, const DiskFigures& figures);
  // When the current disk is short: another disk takes over (disk set), or policy 1 deleted a
  // day (1, disk empty: look again), or nothing can be done (0; policy 0 posts WM_DISK_FULL).
  int RelocateDisk(const QString& current, const RECORD_CONFIG& options, const DiskFigures& figures,
                   QString* disk);
  // The disk takes over from current, unless an option change or another relocation chose
  // another meanwhile (false: that one tells the move).
  bool SwitchDisk(const QString& current, const QString& disk, std::int64_t freeMB);
  // Whether any disk has room; a disk whose space cannot be read is logged.
  bool AnyDiskHasRoom(const RECORD_CONFIG& options, const DiskFigures& figures);
  int DeleteOldestDayNow();
  QString ChooseRecordDisk() const; // under the options lock
  void Post(unsigned message, WPARAM wParam) const;
  // Posts WM_DISK_RESTART_RECORD for a switch to the disk when a recording is to move.
  void PostRestartIfRecording(const QString& disk);
  void RetryPendingDeletions();
  void DeleteExpiredDaysOfDevice(const QString& deviceFolder, int keepDays, int* deleted);
  bool IsDeletableDayFolder(const QString& path) const;
  void AddPending(const QString& path);
  void SaveDeleteInfoLocked() const; // under the pending lock
  void Run();

  FreeSpaceSource* source_;
  TLog log_;

  mutable std::mutex optionsMutex_;
  RECORD_CONFIG options_;
  QString currentDisk_;
  HWND mainWindow_;
  std::function<int()> recordingQuery_;

  // The device folders AllocRecordPath handed out: the ones being recorded.
  std::mutex handedOutMutex_;
  std::set<QString> handedOut_;

  mutable std::mutex pendingMutex_;
  QStringList pending_;

  std::atomic<int> running_{1};
  std::atomic<bool> scannedAll_{false};
  std::mutex deleteMutex_;
  std::atomic<bool> deleting_{false};
  std::atomic<int> checkIntervalMs_{10000};
  WinEvent stop_{false};
  ProgramThread thread_;
  std::mutex startMutex_;
};
