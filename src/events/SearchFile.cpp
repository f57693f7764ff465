/*
 * Walks the record folders of the requested disks on a thread of its own and hands the matching
 * files to a callback. DoSearch stores the request and starts the thread, which takes disk after
 * disk through SearchDisk. From there layout 1 goes down by day and channel in SearchRecordings,
 * while other layouts list one folder per matching device in SearchFiles; both end in Report,
 * which calls the callback. SearchNamedDevice runs the second kind of walk on its caller's thread.
 * The owner window, if there is one, is told of the begin and the end.
 */
#include "events/SearchFile.h"

#include "events/DiskServer.h"
#include "events/SearchFileRules.h"
#include "foundation/DebugTrace.h"
#include "platform/Folders.h"
#include "platform/WindowMessages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a folder stream when the walk leaves it.
struct Folder {
  explicit Folder(const std::string& path) : dir(opendir(path.c_str())) {}
  ~Folder() {
    if (dir)
      closedir(dir);
  }
  // A copy would close the same stream a second time.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  DIR* dir;
};

// Calls fn(dir, entry) for each entry of the folder but "." and "..", while stop is clear.
template <class Fn>
void ForEachEntry(const std::string& path, const std::atomic<int>& stop, Fn fn) {
  Folder folder(path);
  if (!folder.dir)
    return;
  // The flag is read before each entry, so nested walks unwind together: the inner one returns,
  // and the outer one then sees the same flag.
  while (!stop.load()) {
    const dirent* entry = readdir(folder.dir);
    if (!entry)
      break;
    const char* name = entry->d_name;
    if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))))
      fn(folder.dir, entry);
  }
}

bool IsFolder(DIR* dir, const dirent* entry) {
  // Some file systems leave the type unknown; only then is the entry looked up, which costs an
  // extra call.
  if (entry->d_type != DT_UNKNOWN)
    return entry->d_type == DT_DIR;
  struct stat st {};
  return fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

TSearchFile::TSearchFile() { CreateLogFile(); }

TSearchFile::~TSearchFile() {
  // The thread works on this object's members, so it must have ended before they go. A callback
  // under way is waited for.
  stop_ = 1;
  if (thread_.joinable())
    thread_.join();
}

QString TSearchFile::LogRoot() { return Folders::LegacyFolder(QStringLiteral("C:\\ZUD_LOG\\")); }

// logFile_ is set only once the file could be created; while it is empty, WriteLogLine returns
// ENOENT.
void TSearchFile::CreateLogFile() {
  const QDateTime now = QDateTime::currentDateTime();
  const QString day = LogRoot() + now.toString(QStringLiteral("yyyy-MM-dd")) + u'/';
  if (!QDir().mkpath(day))
    return; // the searcher works without a log
  QFile file(day + now.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".txt"));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return;
  logFolder_ = day;
  logFile_ = file.fileName();
}

int TSearchFile::WriteLogLine(const QByteArray& text) {
  if (logFile_.isEmpty())
    return ENOENT;
  QFile file(logFile_);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
    return errno ? errno : EIO;
  const QByteArray line =
      QDateTime::currentDateTime().toString(QStringLiteral("[yyyy-MM-dd HH:mm:ss]")).toUtf8() +
      text + "\r\n";
  return file.write(line) == line.size() ? 0 : (errno ? errno : EIO);
}

// To be set before DoSearch, since the search thread reads both without a lock. Report drops every
// result while either is null, so user must be given even to a callback that does not need it.
void TSearchFile::SetSearchCB(SearchFileCallback callback, void* user) {
  callback_ = callback;
  user_ = user;
}

int TSearchFile::DoSearch(const SearchFileRequest& request) {
  if (running_.load())
    return -1;
  if (thread_.joinable())
    thread_.join(); // the last search's thread has ended its work
  // Written only after the join, when no earlier search thread can still be reading it.
  request_ = request;
  stop_ = 0;
  // Set before the owner is told, so a DoSearch called while it handles the begin message is
  // refused.
  running_ = 1;
  // Sent here rather than from the search thread: an owner that ends the search from its own
  // thread while that thread waited for the owner would wait for ever.
  if (request_.owner)
    SendMessage(request_.owner, WM_SEARCH_FILE_BEGIN, WPARAM(request_.searchId), 0);
  if (!thread_.Start("record search", 0, [this] { SearchThreadFunc(); })) {
    running_ = 0;
    DebugTrace(u"TSearchFile::DoSearch error %d\n", errno);
    return -1;
  }
  return 0;
}

// Only asks: the thread stops at its next check of the flag and still posts the end message to its
// owner.
void TSearchFile::StopSearch() {
  if (running_.load())
    stop_ = 1;
}

void TSearchFile::SearchThreadFunc() {
  DebugTrace(u"SearchThreadFunc ThreadID = %d\n", int(GetCurrentThreadId()));
  running_ = 1;
  for (const QString& disk : request_.drives) {
    if (stop_.load())
      break;
    // Another kind, or a sub folder that is not plain, finds nothing on any disk, yet the search
    // ends in the normal way.
    if (IsSearchableDisk(disk) && (request_.kind == 1 || request_.kind == 2) &&
        IsPlainSubFolder(request_.subFolder))
      SearchDisk(disk, nullptr);
  }
  // Idle before the owner hears of the end, so that it may start the next search at once.
  const HWND owner = request_.owner;
  const int searchId = request_.searchId;
  stop_ = 0;
  running_ = 0;
  if (owner)
    PostMessage(owner, WM_SEARCH_FILE_END, WPARAM(searchId), 0);
}

// Kind, sub folder and channel come from the stored request, so that must be the one meant for
// this device.
void TSearchFile::SearchNamedDevice(const QString& disk, const QString& deviceName) {
  if (IsSearchableDisk(disk) && (request_.kind == 1 || request_.kind == 2) &&
      IsPlainSubFolder(request_.subFolder))
    SearchDisk(disk, &deviceName);
}

void TSearchFile::SearchDisk(const QString& disk, const QString* onlyDevice) {
  QString root = disk;
  if (!root.endsWith(u'/'))
    root += u'/';
  root += TDiskServer::RecordRoot(request_.kind == 2 ? 2 : 1);
  const std::string rootPath = root.toStdString();
  ForEachEntry(rootPath, stop_, [&](DIR* dir, const dirent* entry) {
    if (!IsFolder(dir, entry))
      return;
    const QString name = QString::fromUtf8(entry->d_name);
    // A named device takes the flat walk below even in layout 1. An empty list of device folders
    // admits every device.
    if (request_.layout == 1 && !onlyDevice) {
      if (request_.deviceFolders.isEmpty() || request_.deviceFolders.contains(name))
        SearchRecordings(rootPath + entry->d_name + '/', name);
      return;
    }
    // Underscores of the folder name count as hyphens: folder "cam_1" matches the name "cam-1", so
    // the name must be given with hyphens.
    const bool matches = onlyDevice ? QString(name).replace(u'_', u'-') == *onlyDevice
                                    : DeviceFolderMatches(name, request_.mode, request_.filterText,
                                                          request_.exact == 1);
    if (!matches)
      return;
    std::string files = rootPath + entry->d_name + '/';
    if (!request_.subFolder.isEmpty())
      files += request_.subFolder.toStdString() + '/';
    SearchFiles(files);
  });
}

void TSearchFile::SearchFiles(const std::string& folderPath) {
  ForEachEntry(folderPath, stop_, [&](DIR* dir, const dirent* entry) {
    std::string_view prefix;
    if (!RecordFileMatches(entry->d_name, request_.channel, &prefix))
      return;
    SearchFileResult result;
    result.prefix = QString::fromUtf8(prefix.data(), qsizetype(prefix.size()));
    // Files of kMinRecordFileBytes or less are left out here, while SearchRecordings passes 0 and
    // so leaves out only empty ones.
    Report(dir, entry, folderPath, kMinRecordFileBytes, result);
  });
}

void TSearchFile::SearchRecordings(const std::string& deviceFolder, const QString& deviceName) {
  // A day that is not valid leaves its side of the range open.
  const QDate first = request_.firstDay.isValid() ? request_.firstDay : QDate(1, 1, 1);
  const QDate last = request_.lastDay.isValid() ? request_.lastDay : QDate(9999, 12, 31);
  ForEachEntry(deviceFolder, stop_, [&](DIR* dayDir, const dirent* day) {
    QDate date;
    const QString dayName = QString::fromUtf8(day->d_name);
    // The date is tested before the day's folder is opened, so days outside the range cost no
    // further walk.
    if (!IsFolder(dayDir, day) || !ReadFolderDate(dayName, &date) ||
        !IsDateBetween(date, first, last))
      return;
    const std::string dayPath = deviceFolder + day->d_name + '/';
    ForEachEntry(dayPath, stop_, [&](DIR* channelDir, const dirent* channel) {
      if (!IsFolder(channelDir, channel))
        return;
      const std::string channelPath = dayPath + channel->d_name + '/';
      const QString channelName = QString::fromUtf8(channel->d_name);
      ForEachEntry(channelPath, stop_, [&](DIR* dir, const dirent* entry) {
        SearchFileResult result;
        // Start and channel are read from the names alone, without opening the file. A requested
        // channel of 0 admits every channel.
        if (!ReadRecordingName(dayName, channelName, QString::fromUtf8(entry->d_name),
                               &result.start, &result.channel) ||
            (request_.channel != 0 && request_.channel != result.channel))
          return;
        result.deviceFolder = deviceName;
        Report(dir, entry, channelPath, 0, result);
      });
    });
  });
}

void TSearchFile::Report(DIR* dir, const dirent* entry, const std::string& folder,
                         std::int64_t minBytes, SearchFileResult& result) {
  struct statx st {};
  // Links are not followed, so a link to a recording fails the test for a regular file and is not
  // reported.
  if (statx(dirfd(dir), entry->d_name, AT_SYMLINK_NOFOLLOW,
            STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME | STATX_CTIME, &st) != 0 ||
      !S_ISREG(st.stx_mode) || std::int64_t(st.stx_size) <= minBytes)
    return;
  if (!callback_ || !user_)
    return;
  result.fileName = QString::fromUtf8(entry->d_name);
  result.filePath = QString::fromStdString(folder + entry->d_name);
  result.kind = request_.kind;
  // Where the file system keeps no birth time, the last status change stands for it.
  result.creationTime = (st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec : st.stx_ctime.tv_sec;
  result.lastWriteTime = st.stx_mtime.tv_sec;
  // Only the low 32 bits fit here: a file of 5 GiB gives 1 GiB, while size holds the full number.
  result.length = std::uint32_t(st.stx_size & 0xFFFFFFFFu);
  result.size = std::int64_t(st.stx_size);
  result.searchId = request_.searchId;
  // The result is a local of the walk, so the callback must copy whatever it keeps. In a search
  // begun by DoSearch it runs on the search thread, and the walk waits for it.
  callback_(&result, user_);
}
