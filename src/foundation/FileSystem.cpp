/*
 * Finds the places recordings may go to, makes outside names fit for one path component, explains
 * failed writes, and creates and empties folder trees. The public deletes differ only in the
 * DeleteRules they give deleteInFolder, which refuses the root and passes an open descriptor to
 * deleteBelow; from there entries are addressed relative to their open parent, not by full path.
 * Both folder creators walk the path with forEachPrefix and makeFolder. Day folders are handled as
 * plain numbers that NumberToDate turns into local time.
 */
#include "foundation/FileSystem.h"

#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "foundation/LeadingNumber.h"
#include "foundation/RecordingFolders.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Thread.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

QString GetModuleDirectory() { return Folders::ProgramDir(); }

QString SafePathComponent(const QString& name) {
  static const QString kForbidden = QStringLiteral("/\\:*?\"<>|");
  QString safe;
  safe.reserve(name.size());
  for (const QChar c : name)
    safe.append(c.unicode() < 0x20 || c.unicode() == 0x7F || kForbidden.contains(c) ? QChar('_')
                                                                                    : c);
  // Each dot is replaced, so ".." becomes "__".
  if (safe.isEmpty() || safe == u"." || safe == u"..")
    return safe.isEmpty() ? QStringLiteral("_") : QString(safe.size(), QChar('_'));
  // Appending keeps the name distinct: "cam." becomes "cam._" and does not fall together with
  // "cam".
  if (safe.endsWith('.') || safe.endsWith(' '))
    safe.append('_');
  return safe;
}

QString DeviceFolderName(const QString& deviceName) {
  // Trimming comes first, so outer spaces add no '_' and a name of spaces alone ends up as "_".
  return SafePathComponent(deviceName.trimmed());
}

BOOL GetLocalDiskList(int* count, QStringList* drives) {
  if (!count || !drives)
    return FALSE;
  *count = 0;
  drives->clear();
  const QString fallback = DefaultRecordingFolder();
  // The first offer of a folder fixes its place, so the order of the loops below is the order of
  // preference. Duplicates are found by exact text.
  const auto offer = [drives](const QString& folder) {
    if (drives->size() < kMaxLocalDisks && !drives->contains(folder))
      drives->append(folder);
  };
  // The default folder is offered without looking for it on disk; another configured folder is
  // left out while it is absent.
  for (const QString& folder : RecordingFolders())
    if (folder == fallback || QFileInfo(folder).isDir())
      offer(folder);
  for (const QString& folder : KnownRecordingFolders())
    if (QFileInfo(folder).isDir())
      offer(folder);
  for (const QString& mount : LocalDiskMounts())
    offer(mount);
  *count = int(drives->size());
  return *count > 0 ? TRUE : FALSE;
}

bool IsLocalDiskMount(const QString& rootPath, const QByteArray& fileSystemType, bool readOnly) {
  // Types are compared whole, so a file system type that is not listed here counts as a disk.
  static const QByteArrayList kNotDisks = {"proc",        "sysfs",
                                           "tmpfs",       "devtmpfs",
                                           "devpts",      "cgroup",
                                           "cgroup2",     "mqueue",
                                           "securityfs",  "pstore",
                                           "bpf",         "tracefs",
                                           "debugfs",     "hugetlbfs",
                                           "fusectl",     "configfs",
                                           "autofs",      "nsfs",
                                           "efivarfs",    "ramfs",
                                           "binfmt_misc", "squashfs",
                                           "iso9660",     "overlay",
                                           "rpc_pipefs",  "nfs",
                                           "nfs4",        "cifs",
                                           "smb3",        "smbfs",
                                           "sshfs",       "fuse.sshfs",
                                           "9p",          "ceph",
                                           "glusterfs",   "afs",
                                           "davfs",       "fuse.gvfsd-fuse",
                                           "fuse.portal"};
  static const QStringList kSystemFolders = {QStringLiteral("/proc"), QStringLiteral("/sys"),
                                             QStringLiteral("/dev"), QStringLiteral("/run"),
                                             QStringLiteral("/boot")};
  if (readOnly || fileSystemType.isEmpty() || kNotDisks.contains(fileSystemType))
    return false;
  // The added '/' limits the match to whole components: "/dev/shm" is refused, "/devices" is not.
  for (const QString& system : kSystemFolders)
    if (rootPath == system || rootPath.startsWith(system + u'/'))
      return false;
  return true;
}

QStringList LocalDiskMounts() {
  QStringList mounts;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    // These checks ask the running system, while IsLocalDiskMount decides from its arguments
    // alone.
    if (!volume.isValid() || !volume.isReady() ||
        !IsLocalDiskMount(volume.rootPath(), volume.fileSystemType(), volume.isReadOnly()) ||
        !QFileInfo(volume.rootPath()).isWritable())
      continue;
    QString root = volume.rootPath();
    // The closing separator is added before the duplicate check, so that equal mounts compare
    // equal; "/" already has it.
    if (!root.endsWith(u'/'))
      root += u'/';
    if (!mounts.contains(root))
      mounts << root;
  }
  return mounts;
}

int FindNextPathSeparator(const QString& text, int from) {
  for (qsizetype i = qMax(from, 0); i < text.size(); ++i)
    if (text[i] == '\\' || text[i] == '/')
      return int(i);
  return -1;
}

namespace {

QByteArray nativePath(QString path) { return QFile::encodeName(path.replace('\\', '/')); }

// Calls create(prefix) for the path up to each separator after the first, the separator itself
// included or not; stops when create returns false.
template <class F> bool forEachPrefix(const QString& path, bool withSeparator, F create) {
  // The first separator is only the starting point, as it closes the root. "/a/b/c.avi" gives
  // "/a/" and "/a/b/", or "/a" and "/a/b" without the separator; "c.avi" is not visited.
  int at = FindNextPathSeparator(path, 0);
  if (at < 0)
    return false;
  while ((at = FindNextPathSeparator(path, at + 1)) >= 0)
    if (!create(path.left(withSeparator ? at + 1 : at)))
      return false;
  return true;
}

bool makeFolder(const QString& folder) {
  // EEXIST counts as success, otherwise the parts of a path that are already there would stop
  // MakeDirectoryPath.
  return ::mkdir(nativePath(folder).constData(), 0777) == 0 || errno == EEXIST;
}

// What a delete does besides deleting.
struct DeleteRules {
  // The defaults are the rules of DeleteDirectoryTree; when this is false, sub-folders stay with
  // all they hold.
  bool recurse = true;
  bool makeAccessible = false; // give sub-folders the owner's rights so they can be emptied
  bool trace = false;
  bool pause = false;
};

// Collects the names before anything is deleted, so that removals cannot disturb the directory
// reading.
std::vector<QByteArray> entryNames(int dirFd) {
  std::vector<QByteArray> names;
  // closedir closes the descriptor it was given, and the caller still needs dirFd for its deletes.
  // The copy shares its read position, so a descriptor can be listed only once unless it is
  // rewound.
  const int copy = ::dup(dirFd);
  if (copy < 0)
    return names;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    ::close(copy);
    return names;
  }
  while (const dirent* e = ::readdir(dir)) {
    const QByteArray name(e->d_name);
    if (name != "." && name != "..")
      names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

// Opens a sub-folder without following a link in its place.
int openSubFolder(int dirFd, const char* name, mode_t mode, bool makeAccessible) {
  // O_NOFOLLOW makes the open fail if a link has taken the folder's place since it was examined.
  const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(dirFd, name, flags);
  // Without the read right the folder cannot be opened to change it through a descriptor, so its
  // rights are widened by name and the open is tried once more.
  if (fd < 0 && errno == EACCES && makeAccessible) {
    ::fchmodat(dirFd, name, mode | S_IRWXU, AT_SYMLINK_NOFOLLOW);
    fd = ::openat(dirFd, name, flags);
  }
  // A folder that opened may still lack the write or search right needed to remove its entries:
  // mode 0500 becomes 0700 here.
  if (fd >= 0 && makeAccessible && (mode & S_IRWXU) != S_IRWXU)
    ::fchmod(fd, mode | S_IRWXU);
  return fd;
}

// Empties one folder, depth first, holding one descriptor open per level. The text path serves the
// length check and the trace; system calls use the bare name with dirFd. An entry that cannot be
// removed is passed over, and the folders above it then stay too, because they are not empty.
void deleteBelow(int dirFd, const QString& folder, const DeleteRules& rules) {
  const QString prefix = folder.endsWith('/') ? folder : folder + '/';
  for (const QByteArray& name : entryNames(dirFd)) {
    const QString path = prefix + QFile::decodeName(name);
    struct stat st {};
    // PATH_MAX counts bytes with the terminator, hence the encoded size and ">=". Not following
    // links here sends a link to a folder into the file branch, which removes just the link.
    if (QFile::encodeName(path).size() >= PATH_MAX ||
        ::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    if (S_ISDIR(st.st_mode)) {
      if (!rules.recurse)
        continue;
      const int sub = openSubFolder(dirFd, name.constData(), st.st_mode, rules.makeAccessible);
      if (sub >= 0) {
        deleteBelow(sub, path, rules);
        ::close(sub);
      }
      ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR);
      if (rules.trace)
        DebugTrace(u"DiskServer::CleanupDirectory[%s]\n", path);
    } else if (::unlinkat(dirFd, name.constData(), 0) == 0) {
      if (rules.trace)
        DebugTrace(u"DiskServer::CleanupDirectory<%s>\n", path);
    } else if (rules.trace) {
      DebugTrace(u"删除文件 %s 失败(ret = %d)\n", path, errno);
    }
    if (rules.pause)
      Sleep(1);
  }
}

void deleteInFolder(const QString& folder, const DeleteRules& rules) {
  if (IsProtectedFolder(folder))
    return;
  const QString root = QString(folder).replace('\\', '/');
  // Links are followed at this level: when the folder given is itself a link, its target is what
  // gets emptied.
  const int fd = ::open(nativePath(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  // Checked again on what was opened, in case the path changed meanwhile.
  struct stat opened {};
  struct stat top {};
  // Device and inode together identify the root whatever path led there. If either query fails,
  // nothing is deleted.
  if (::fstat(fd, &opened) == 0 && ::stat("/", &top) == 0 &&
      !(opened.st_dev == top.st_dev && opened.st_ino == top.st_ino))
    deleteBelow(fd, root, rules);
  ::close(fd);
}

} // namespace

QString AsideName(const QString& path, const QString& kind) {
  const QString base =
      path + u'.' + kind + u'-' + Clock::instance().now().toString("yyyyMMdd-HHmmss");
  QString name = base;
  // exists() follows links and reports a dangling one as absent, so links are tested separately.
  for (int n = 1; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
    name = QString("%1-%2").arg(base).arg(n);
  return name;
}

// The first cause that matches wins, and the disk is examined before the rights, because on a
// read-only disk the writable tests would fail as well and give the lesser reason.
QString WriteProblem(const QString& path, const QString& systemText) {
  constexpr qint64 kFull = 64 * 1024; // less than a settings file needs
  QFileInfo info(path);
  QString existing = info.exists() ? path : info.absolutePath();
  // Climbs to the nearest folder that exists, since only that can be asked about its disk. With
  // just "/mnt" present, "/mnt/x/y/f.ini" goes from "/mnt/x/y" over "/mnt/x" to "/mnt". The second
  // condition ends the climb at the root, which is its own parent.
  while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing)
    existing = QFileInfo(existing).absolutePath();
  const QStorageInfo disk(existing);
  if (disk.isValid() && disk.isReadOnly())
    return GetLanText(13711);
  // A file system without blocks (a pseudo-filesystem) is not full, whatever it says is free.
  if (disk.isValid() && disk.bytesTotal() > 0 && disk.bytesAvailable() < kFull)
    return GetLanText(13712);
  // Being neither the path nor its parent, the folder found lies higher up, so the parent is
  // missing.
  if (existing != info.absolutePath() && existing != path)
    return LAN_TEXT(13722, {info.absolutePath()}).Text();
  if (info.exists() && !info.isWritable())
    return GetLanText(13713);
  if (!QFileInfo(existing).isWritable())
    return GetLanText(13714);
  return systemText.isEmpty() ? GetLanText(13715) : systemText;
}

void KeepNewestAside(const QString& path, const QString& kind, int keep) {
  const QFileInfo info(path);
  const QString prefix = info.fileName() + u'.' + kind + u'-';
  QFileInfoList kept =
      info.dir().entryInfoList({prefix + u'*'}, QDir::Files | QDir::Dirs | QDir::Hidden |
                                                    QDir::NoDotAndDotDot | QDir::System);
  // Oldest first by when each was made: a name freed by an earlier removal is used again.
  const auto age = [&](const QFileInfo& f) {
    const QDateTime born = f.birthTime();
    const QString rest = f.fileName().mid(prefix.size());
    // For "20240102-030405-2" the stamp is the first 15 characters and the counter is 2; without a
    // counter the text is empty and gives 0. Comparing numbers puts "-10" after "-9".
    return std::tuple(born.isValid() ? born : f.lastModified(), rest.left(15),
                      rest.mid(16).toInt());
  };
  std::sort(kept.begin(), kept.end(),
            [&](const QFileInfo& a, const QFileInfo& b) { return age(a) < age(b); });
  // With five entries and keep 3, indexes 0 and 1 go, the two oldest.
  for (qsizetype i = 0; i + keep < kept.size(); ++i) {
    const QFileInfo& old = kept[i];
    // A link to a folder is removed as a link; removeRecursively would work on the folder behind
    // it.
    const bool gone = old.isDir() && !old.isSymLink() ? QDir(old.filePath()).removeRecursively()
                                                      : QFile::remove(old.filePath());
    DebugTrace(u"%s the old %s\n", gone ? QStringLiteral("Removed") : QStringLiteral("Kept"),
               old.filePath());
  }
}

BOOL IsProtectedFolder(const QString& folder) {
  const QString path = QString(folder).replace('\\', '/');
  // cleanPath catches spellings such as "/a/..", canonicalFilePath catches links that lead to the
  // root. The latter is empty for a missing path, which therefore is not protected.
  return path.isEmpty() || QDir::cleanPath(path) == "/" ||
                 QFileInfo(path).canonicalFilePath() == "/"
             ? TRUE
             : FALSE;
}

void CreatePathDirectories(const QString& path) {
  forEachPrefix(path, true, [](const QString& folder) {
    makeFolder(folder);
    // Returning true whatever makeFolder says lets the deeper folders be tried after a failure.
    return true;
  });
}

BOOL MakeDirectoryPath(const QString& path) {
  return forEachPrefix(path, false, makeFolder) ? TRUE : FALSE;
}

BOOL DirectoryExists(const QString& folder) {
  return !folder.isEmpty() && QFileInfo(QString(folder).replace('\\', '/')).isDir() ? TRUE : FALSE;
}

void DiskServer::CleanupDirectory(const QString& folder) {
  // Only this delete widens rights, traces and pauses; the two below work silently and at full
  // speed.
  deleteInFolder(folder, {.recurse = true, .makeAccessible = true, .trace = true, .pause = true});
}

void DeleteDirectoryTree(const QByteArray& folder) {
  deleteInFolder(QString::fromUtf8(folder), {});
}

void DeleteFilesInFolder(const QByteArray& folder) {
  deleteInFolder(QString::fromUtf8(folder), {.recurse = false});
}

int DateFolderToNumber(const QString& name) {
  if (name.size() != 10)
    return 0;
  QString digits = name;
  // The later position goes first, because removing position 4 would shift the other: "2005_04_28"
  // becomes "2005_0428", then "20050428". Which characters stand there is not checked.
  digits.remove(7, 1);
  digits.remove(4, 1);
  return LeadingDecimal(digits);
}

BOOL NumberToDate(unsigned dayNumber, std::int64_t* time) {
  std::tm tm{};
  // 20050428 gives 2005 - 1900 = 105, month 428 / 100 - 1 = 3 (April, counted from 0) and day 28.
  // mktime carries excess days over, so 20050431 is taken as 1 May.
  tm.tm_year = int(dayNumber / 10000) - 1900;
  tm.tm_mon = int(dayNumber % 10000 / 100) - 1;
  tm.tm_mday = int(dayNumber % 100);
  // A negative value lets mktime work out whether daylight saving time applies; a fixed 0 would
  // put summer days an hour off.
  tm.tm_isdst = -1;
  if (time)
    *time = std::int64_t(std::mktime(&tm));
  return TRUE;
}
