#include "events/DiskServer.h"

#include "events/DeviceEventMessages.h"
#include "events/DiskRules.h"
#include "foundation/DebugTrace.h"
#include "foundation/FileSystem.h"
#include "foundation/RecordingFolders.h"
#include "foundation/XmlDocument.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/WindowMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr int kLogLevel = 2;

class FileSystemFreeSpace : public FreeSpaceSource {
public:
  std::int64_t FreeMB(const QString& folder) override { return GetDiskFreeMB(folder); }
};

FileSystemFreeSpace& fileSystemFreeSpace() {
  static FileSystemFreeSpace source;
  return source;
}

// The sub-folders of a folder, by name; files, links and "." / ".." left out.
QStringList subFolders(const QString& folder) {
  return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden,
                                QDir::NoSort);
}

QString withSlash(const QString& folder) { return folder.endsWith('/') ? folder : folder + '/'; }

// Calls found(path, last write) for each empty file in the channel folders of a day folder, links
// and hidden files left out. The first check after a start looks at every file of the archive,
// hundreds of thousands: one directory read a folder and one stat a file, the name decoded only
// for the few that are empty.
template <class Found> void ForEachEmptyFileOfDay(const QString& dayFolder, Found found) {
  DIR* day = ::opendir(QFile::encodeName(dayFolder).constData());
  if (!day)
    return;
  while (const dirent* channel = ::readdir(day)) {
    const std::string_view channelName = channel->d_name;
    if (channelName == "." || channelName == ".." ||
        (channel->d_type != DT_DIR && channel->d_type != DT_UNKNOWN))
      continue;
    const int fd =
        ::openat(::dirfd(day), channel->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
      continue;
    DIR* files = ::fdopendir(fd);
    if (!files) {
      ::close(fd);
      continue;
    }
    while (const dirent* file = ::readdir(files)) {
      struct stat st {};
      if (file->d_name[0] == '.' || (file->d_type != DT_REG && file->d_type != DT_UNKNOWN) ||
          ::fstatat(fd, file->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
          st.st_size != 0)
        continue;
      found(dayFolder + '/' + QFile::decodeName(channel->d_name) + '/' +
                QFile::decodeName(file->d_name),
            QDateTime::fromMSecsSinceEpoch(std::int64_t(st.st_mtim.tv_sec) * 1000 +
                                               st.st_mtim.tv_nsec / 1000000,
                                           Qt::UTC));
    }
    ::closedir(files);
  }
  ::closedir(day);
}

// The root of the kind on each disk of the options, once each.
} // namespace

QStringList TDiskServer::RecordRoots(const RECORD_CONFIG& options, int kind) {
  QStringList roots;
  for (const QString& disk : options.Disk)
    if (!disk.isEmpty() && !roots.contains(withSlash(disk) + RecordRoot(kind)))
      roots << withSlash(disk) + RecordRoot(kind);
  return roots;
}

std::int64_t GetDiskFreeMB(const QString& folder) {
  struct statvfs fs {};
  if (folder.isEmpty() || ::statvfs(QFile::encodeName(folder).constData(), &fs) != 0) {
    DebugTrace(u"GetDiskFreeMB[%s] error %d\n", folder, errno);
    return 0;
  }
  return std::int64_t(fs.f_bavail) * std::int64_t(fs.f_frsize) / (1 << 20);
}

TDiskServer& TDiskServer::Instance() {
  static TDiskServer server;
  return server;
}

TDiskServer::TDiskServer(FreeSpaceSource* source)
    : source_(source ? source : &fileSystemFreeSpace()) {}

TDiskServer::~TDiskServer() { StopDiskSrvr(); }

QString TDiskServer::RecordRoot(int kind) {
  return kind == kRecordKindAlarm ? QStringLiteral("TavmoFile/REAL/Alarm/")
                                  : QStringLiteral("TavmoFile/REAL/Normal/");
}

QString TDiskServer::DeleteInfoPath() { return Folders::ProgramPath("DeleteInfo.xml"); }

QString TDiskServer::LogFolder() { return Folders::LegacyFolder("c:\\DiskServerLog"); }

// ---- Options and the recording disk

TDiskServer::DiskFigures TDiskServer::ReadDisks(const RECORD_CONFIG& options) const {
  DiskFigures figures;
  for (const QString& disk : options.Disk)
    if (!disk.isEmpty()) {
      figures.disks << disk;
      figures.freeMB.push_back(source_->FreeMB(disk));
    }
  return figures;
}

QString TDiskServer::ChooseRecordDisk() const {
  // With every disk full, the first stays current until one has room: the program folder is no
  // disk unless the options name it.
  const DiskFigures figures = ReadDisks(options_);
  const int best = MostFreeDisk(figures.freeMB);
  return best >= 0               ? figures.disks[best]
         : figures.disks.empty() ? DefaultRecordingFolder()
                                 : figures.disks.front();
}

void TDiskServer::OnRecordOptionsChanged(const RECORD_CONFIG& block, int changed) {
  std::unique_lock lock(optionsMutex_);
  const QString previous = currentDisk_;
  const bool switchDisk =
      changed == 0 || OptionsNeedDiskSwitch(previous, {block.Disk.begin(), block.Disk.end()},
                                            options_.ResSize, block.ResSize);
  options_ = block;
  if (!switchDisk) {
    lock.unlock();
    log_.Write(kLogLevel, u"选项配置没有修改当前正在录像的磁盘[%s]信息，无需切换磁盘", previous);
    return;
  }
  currentDisk_ = ChooseRecordDisk();
  const QString chosen = currentDisk_;
  lock.unlock();
  if (changed == 0)
    return;
  log_.Write(kLogLevel, u"选项修改了录像参数信息，需切换磁盘");
  if (chosen != previous)
    PostRestartIfRecording(chosen);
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

void TDiskServer::SetRecordingQuery(std::function<int()> query) {
  std::lock_guard lock(optionsMutex_);
  recordingQuery_ = std::move(query);
}

void TDiskServer::PostRestartIfRecording(const QString& disk) {
  std::function<int()> recording;
  {
    std::lock_guard lock(optionsMutex_);
    recording = recordingQuery_;
  }
  if (recording && !recording()) {
    log_.Write(kLogLevel, u"切换录像磁盘[%s]时没有设备在录像，无需重启录像", disk);
    return;
  }
  Post(WM_DISK_RESTART_RECORD, 0);
}

int TDiskServer::HasRecordDisk() const {
  std::lock_guard lock(optionsMutex_);
  for (const QString& disk : options_.Disk)
    if (!disk.isEmpty())
      return 1;
  return 0;
}

void TDiskServer::Post(unsigned message, WPARAM wParam) const {
  HWND target;
  {
    std::lock_guard lock(optionsMutex_);
    target = mainWindow_;
  }
  PostMessage(target, message, wParam, 0);
}

// ---- File starts

QString TDiskServer::AllocRecordPath(const QString& deviceName, const QString& /*hostName*/,
                                     int /*rtspPort*/, int kind) {
  // Each round either takes a disk, gives up, or deleted a day and looks again; a day that could
  // not be deleted ends the rounds, and today is never deleted.
  for (;;) {
    std::unique_lock lock(optionsMutex_);
    const RECORD_CONFIG options = options_;
    const QString current = currentDisk_;
    lock.unlock();

    log_.Write(kLogLevel, u"第一步：分配录像磁盘路径，先检查当前录像磁盘空间[%s]", current);
    const DiskFigures figures = ReadDisks(options);
    QString disk;
    if (CheckDiskForAlloc(current, options.ResSize, figures)) {
      disk = current;
    } else {
      log_.Write(kLogLevel, u"第二步：当前录像的磁盘已经满了[%s], 需要重新定位磁盘", current);
      const int relocated = RelocateDisk(current, options, figures, &disk);
      if (!relocated) {
        log_.Write(kLogLevel, u"分配路径失败, 检查磁盘是不是满了且处理方式为停止录像，或者是磁盘预"
                              u"留空间设置存在问题");
        return {};
      }
      if (disk.isEmpty())
        continue; // a day went: look at the disks again
    }
    const QString path = withSlash(disk) + RecordRoot(kind) + DeviceFolderName(deviceName);
    log_.Write(kLogLevel, u"磁盘剩余空间可以分配录像空间 录像路径为【%s】", path);
    std::lock_guard handed(handedOutMutex_);
    handedOut_.insert(path);
    return path;
  }
}

bool TDiskServer::CanTakeOverFrom(const QString& disk) const {
  const RECORD_CONFIG options = GetRecordOptions();
  const DiskFigures figures = ReadDisks(options);
  for (qsizetype i = 0; i < figures.disks.size(); ++i)
    if (figures.disks[i] != disk && CanRecordOn(figures.freeMB[size_t(i)], options.ResSize) &&
        QFileInfo(figures.disks[i]).isWritable())
      return true;
  return false;
}

bool TDiskServer::CheckDiskForAlloc(const QString& disk, int reserveMB,
                                    const DiskFigures& figures) {
  const int at = int(figures.disks.indexOf(disk));
  if (at < 0) {
    log_.Write(kLogLevel, u"检测磁盘空间，发现要查找的磁盘不可用【%s】", disk);
    return false;
  }
  const std::int64_t free = figures.freeMB[size_t(at)];
  if (!CanRecordOn(free, reserveMB)) {
    log_.Write(kLogLevel,
               u"检测到磁盘剩余空间不够,剩余空间[%I64u],预分配空间为【%d】 预留空间为[%lg]", free,
               kRelocateExtraMB, double(reserveMB));
    return false;
  }
  log_.Write(kLogLevel, u"检查的磁盘【%s】剩余空间为[%I64u], 预留空间为【%lg】", disk, free,
             double(reserveMB));
  return true;
}

int TDiskServer::RelocateDisk(const QString& current, const RECORD_CONFIG& options,
                              const DiskFigures& figures, QString* disk) {
  const int at = int(figures.disks.indexOf(current));
  const AllocDecision decision =
      DecideAlloc(at, figures.freeMB, options.ResSize, options.ProcDiskFull);
  switch (decision.kind) {
  case AllocDecision::UseCurrent: *disk = current; return 1;
  case AllocDecision::Relocate:
    *disk = figures.disks[decision.disk];
    if (SwitchDisk(current, *disk, figures.freeMB[size_t(decision.disk)]))
      PostRestartIfRecording(*disk);
    return 1;
  case AllocDecision::StopAll:
    log_.Write(kLogLevel, u"磁盘满了通知停止所有录像");
    Post(WM_DISK_FULL, 1);
    return 0;
  case AllocDecision::DeleteOldestDay:
    log_.Write(kLogLevel, u"磁盘满将进行最早文件删除");
    return DeleteOldestDay();
  }
  return 0;
}

bool TDiskServer::SwitchDisk(const QString& current, const QString& disk, std::int64_t freeMB) {
  std::unique_lock lock(optionsMutex_);
  // An option change or a file start meanwhile has the last word, and the move is told once.
  if (currentDisk_ != current)
    return false;
  currentDisk_ = disk;
  lock.unlock();
  log_.Write(kLogLevel, u"重定位录像磁盘成功~~~~切换录像磁盘[%s], 剩余空间为【%I64u】 ", disk,
             freeMB);
  return true;
}

bool TDiskServer::AnyDiskHasRoom(const RECORD_CONFIG& options, const DiskFigures& figures) {
  for (const std::int64_t free : figures.freeMB)
    if (free == 0)
      log_.Write(kLogLevel, u"获取磁盘空间大小失败");
  return !AllDisksShort(figures.freeMB, options.ResSize);
}

// ---- The disk thread

int TDiskServer::StartDiskSrvr() {
  std::lock_guard lock(startMutex_);
  if (thread_.joinable())
    return 1;
  DebugTrace(u"TDiskServer启动磁盘管理线程...\n");
  log_.Open(LogFolder());
  LoadDeleteInfo();
  running_ = 1;
  if (!thread_.Start("disk server", 0, [this] { Run(); })) {
    DebugTrace(u"TDiskServer::StartDiskSrvr error %d\n", errno);
    return 0;
  }
  return 1;
}

void TDiskServer::StopDiskSrvr() {
  std::lock_guard lock(startMutex_);
  running_ = 0;
  stop_.Set();
  if (thread_.joinable())
    thread_.join();
  stop_.Reset();
}

void TDiskServer::Run() {
  for (;;) {
    const DWORD woken = WaitForMultipleEvents({&stop_}, false, DWORD(checkIntervalMs_.load()));
    if (woken == WAIT_OBJECT_0) {
      DebugTrace(u"ProcDiskCheck exit!!!!!!!!\r\n");
      return;
    }
    CheckDisk();
  }
}

void TDiskServer::CheckDisk() {
  if (!running_)
    return;
  RetryPendingDeletions();
  DeleteExpiredDays(kRecordKindNormal);
  DeleteExpiredDays(kRecordKindAlarm);
  // After a start every day is looked at (a crash leaves its file where it was); later on the
  // days that are being recorded.
  RemoveEmptyRecordFiles(!scannedAll_.exchange(true));

  const RECORD_CONFIG options = GetRecordOptions();
  const QString current = GetCurrentDisk();
  const DiskFigures figures = ReadDisks(options);
  const bool anyRoom = AnyDiskHasRoom(options, figures);
  const std::int64_t free = source_->FreeMB(current);
  // At the reserve the recordings move to a disk that can take them, before a write finds the
  // disk full and frames are lost. Nothing is asked of the devices from this thread: the main
  // window moves what records, and tells of it only then.
  if (const AllocDecision move = DecideAlloc(int(figures.disks.indexOf(current)), figures.freeMB,
                                             options.ResSize, options.ProcDiskFull);
      !CanRecordOn(free, options.ResSize) && move.kind == AllocDecision::Relocate) {
    if (SwitchDisk(current, figures.disks[move.disk], figures.freeMB[size_t(move.disk)]))
      Post(WM_DISK_RESTART_RECORD, 0);
    return;
  }
  switch (DecideDiskCheck(free, options.ResSize, anyRoom, options.ProcDiskFull)) {
  case DiskCheckAction::None: break;
  case DiskCheckAction::StopAllRecordings:
    log_.Write(
        kLogLevel,
        u"!!!!!!!!!!!!!!!!!!!!!!!!!!!!配置为停止录像文件，将通知停止所有录像!!!!!!!!!!!!!!!!!!!!1");
    Post(WM_DISK_FULL, 1);
    break;
  case DiskCheckAction::DeleteOldestDay:
    if (free < options.ResSize)
      log_.Write(kLogLevel,
                 u"!!!!!!!!!!!!!!!!!!!!!!!!!!!!配置为删除最早录像文件，线程将进行删除最早文件操作!!"
                 u"!!!!!!!!!!!!!!!!!!1");
    // Day after day until a disk can take a file (never today's).
    while (DeleteOldestDay() && !CanTakeFile()) {
    }
    break;
  }
}

// ---- Deletions

int TDiskServer::DeleteExpiredDays(int kind) {
  const RECORD_CONFIG options = GetRecordOptions();
  const int keep = kind == kRecordKindAlarm ? options.AlarmRecSaved : options.NormalRecSaved;
  int deleted = 0;
  for (const QString& root : RecordRoots(options, kind))
    for (const QString& device : subFolders(root))
      DeleteExpiredDaysOfDevice(root + device, keep, &deleted);
  return deleted;
}

void TDiskServer::DeleteExpiredDaysOfDevice(const QString& deviceFolder, int keepDays,
                                            int* deleted) {
  const QStringList days = subFolders(deviceFolder);
  if (days.isEmpty()) {
    // Succeeds only when the folder is empty: a device that recorded nothing any more.
    if (QDir().rmdir(deviceFolder))
      DebugTrace(u"删除文件夹[%s]\n", deviceFolder);
    return;
  }
  const QDateTime now = Clock::instance().now();
  for (const QString& day : days)
    if (IsExpiredDayFolder(day, now, keepDays) && DeleteFolder(deviceFolder + '/' + day))
      ++*deleted;
}

QString TDiskServer::FindOldestDayFolder() const {
  QDate oldest(2038, 1, 1);
  QString oldestPath;
  for (const QString& root : RecordRoots(GetRecordOptions(), kRecordKindNormal))
    for (const QString& device : subFolders(root))
      for (const QString& day : subFolders(root + device)) {
        const QDate date = OldestScanFolderDate(day);
        if (date.isValid() && date < oldest) {
          oldest = date;
          oldestPath = root + device + '/' + day;
        }
      }
  return oldestPath;
}

int TDiskServer::DeleteOldestDay() {
  // A file start and the disk thread may both run short of room: one deletes, the other then
  // finds the next day or the room.
  std::lock_guard lock(deleteMutex_);
  deleting_ = true;
  const int deleted = DeleteOldestDayNow();
  deleting_ = false;
  return deleted;
}

int TDiskServer::DeleteOldestDayNow() {
  const QString path = FindOldestDayFolder();
  if (path.isEmpty()) {
    log_.Write(kLogLevel, u"没有查找到最早视频录像目录]");
    return 0;
  }
  const QString day = QFileInfo(path).fileName();
  if (!MayDeleteOldestDay(OldestScanFolderDate(day), Clock::instance().now().date())) {
    log_.Write(kLogLevel, u"查找到最早视频录像目录[%s]为当日文件不进行删除", path);
    return 0;
  }
  log_.Write(kLogLevel, u"查找到最早视频录像目录[%s]", path);
  RemovePendingFolder(path);
  const bool gone = DeleteFolder(path);
  log_.Write(kLogLevel, u"查找与最早视频录像目录相同日期的目录件[%s]", day);
  DeleteSameDay(day);
  // A day that stays made no room, and would be found again as the oldest.
  return gone ? 1 : 0;
}

void TDiskServer::DeleteSameDay(const QString& day) {
  for (const QString& root : RecordRoots(GetRecordOptions(), kRecordKindNormal))
    for (const QString& device : subFolders(root)) {
      if (!HasBracketedPart(device))
        continue;
      const QString path = root + device + '/' + day;
      if (!QFileInfo(path).isDir())
        continue;
      RemovePendingFolder(path);
      log_.Write(kLogLevel, u"清除录像同一天录像文件[%s]\n", path);
      DeleteFolder(path);
    }
}

bool TDiskServer::DeleteFolder(const QString& path) {
  DiskServer::CleanupDirectory(path);
  if (QDir().rmdir(path) || !QFileInfo::exists(path))
    return true;
  AddPending(path);
  log_.Write(kLogLevel, u"文件夹[%s]没有被完成删除干净,加入队列进行下一次删除", path);
  return false;
}

void TDiskServer::RemoveEmptyRecordFiles(bool allDays) {
  const QDateTime now = Clock::instance().now();
  if (!allDays) {
    // Only the days being recorded: those of the folders handed out since the start.
    std::set<QString> folders;
    {
      std::lock_guard handed(handedOutMutex_);
      folders = handedOut_;
    }
    for (const QString& device : folders)
      for (const QDate& date : {now.date(), now.date().addDays(-1)})
        RemoveEmptyRecordFilesOfDay(device + '/' + date.toString(QStringLiteral("yyyy_MM_dd")),
                                    now);
    return;
  }
  const RECORD_CONFIG options = GetRecordOptions();
  for (int kind : {kRecordKindNormal, kRecordKindAlarm})
    for (const QString& root : RecordRoots(options, kind))
      for (const QString& device : subFolders(root))
        for (const QString& day : subFolders(root + device))
          RemoveEmptyRecordFilesOfDay(root + device + '/' + day, now);
}

void TDiskServer::RemoveEmptyRecordFilesOfDay(const QString& dayFolder, const QDateTime& now) {
  // In UTC: a local time looks up the time zone at each comparison, the first check's
  // hundreds of thousands of them included.
  const QDateTime nowUtc = now.toUTC();
  ForEachEmptyFileOfDay(dayFolder, [&](const QString& path, const QDateTime& written) {
    if (IsLeftoverEmptyRecordFile(QFileInfo(path).fileName(), 0, written, nowUtc) &&
        QFile::remove(path))
      log_.Write(kLogLevel, u"删除空录像文件[%s]", path);
  });
}

// ---- Pending deletions

void TDiskServer::AddPending(const QString& path) {
  std::lock_guard lock(pendingMutex_);
  if (!pending_.contains(path, Qt::CaseInsensitive))
    pending_ << path;
  SaveDeleteInfoLocked();
}

int TDiskServer::RemovePendingFolder(const QString& path) {
  std::lock_guard lock(pendingMutex_);
  for (qsizetype i = 0; i < pending_.size(); ++i)
    if (pending_[i].compare(path, Qt::CaseInsensitive) == 0) {
      pending_.removeAt(i);
      SaveDeleteInfoLocked();
      return 1;
    }
  return 0;
}

QStringList TDiskServer::PendingDeletions() const {
  std::lock_guard lock(pendingMutex_);
  return pending_;
}

void TDiskServer::RetryPendingDeletions() {
  const QDate today = Clock::instance().now().date();
  for (const QString& path : PendingDeletions()) {
    if (!IsDeletableDayFolder(path)) {
      RemovePendingFolder(path);
      continue;
    }
    // An edited file or a clock set back never deletes today's recordings: kept for later.
    if (!MayDeletePendingDay(QFileInfo(path).fileName(), today))
      continue;
    if (!QFileInfo::exists(path) || DeleteFolder(path))
      RemovePendingFolder(path);
  }
}

// A day folder of a device below a record root of one of the configured disks, written plainly
// and reached without a link.
bool TDiskServer::IsDeletableDayFolder(const QString& path) const {
  if (path != QDir::cleanPath(path))
    return false;
  const QFileInfo day(path);
  if (!ExpiryFolderDate(day.fileName()).isValid() &&
      !OldestScanFolderDate(day.fileName()).isValid())
    return false;
  // A link would lead the deletion elsewhere; the scans never follow one either.
  if (day.isSymLink() || QFileInfo(day.path()).isSymLink())
    return false;
  const QString root = QFileInfo(day.path()).path() + '/'; // above the device folder
  const RECORD_CONFIG options = GetRecordOptions();
  const QStringList roots =
      RecordRoots(options, kRecordKindNormal) + RecordRoots(options, kRecordKindAlarm);
  return std::any_of(roots.begin(), roots.end(),
                     [&](const QString& r) { return QDir::cleanPath(r) + '/' == root; });
}

void TDiskServer::SaveDeleteInfo() {
  std::lock_guard lock(pendingMutex_);
  SaveDeleteInfoLocked();
}

void TDiskServer::SaveDeleteInfoLocked() const {
  CXmlDocument doc;
  doc.ParseText("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<DeleteInfo></DeleteInfo>");
  doc.FindElement("DeleteInfo");
  doc.EnterElement();
  for (const QString& path : pending_)
    if (!path.isEmpty())
      doc.AddElement("Dir", path);
  if (!doc.SaveFile(DeleteInfoPath()))
    DebugTrace(u"DeleteInfo.xml not saved: %s\n", doc.GetResult());
}

void TDiskServer::LoadDeleteInfo() {
  CXmlDocument doc;
  if (!QFileInfo::exists(DeleteInfoPath()) || !doc.LoadFile(DeleteInfoPath()) ||
      !doc.FindElement("DeleteInfo"))
    return;
  QStringList loaded;
  doc.EnterElement();
  while (doc.FindElement("Dir")) {
    const QString path = doc.GetData();
    if (IsDeletableDayFolder(path))
      loaded << path;
    else
      DebugTrace(u"DeleteInfo.xml: [%s] is no day folder of a recording disk; left alone\n", path);
  }
  std::lock_guard lock(pendingMutex_);
  for (const QString& path : loaded)
    if (!pending_.contains(path, Qt::CaseInsensitive))
      pending_ << path;
}
