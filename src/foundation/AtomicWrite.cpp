#include "foundation/AtomicWrite.h"

#include "foundation/DebugTrace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kTempMark[] = ".tmp-";

QString systemText(int code) {
  QString message = QString::fromLocal8Bit(std::strerror(code));
  const qsizetype cut = message.indexOf('\n');
  return cut < 0 ? message : message.left(cut);
}

bool fail(QString* error, int code) {
  if (error)
    *error = systemText(code);
  return false;
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// Removes the temporary file at path when no writer holds it. The lock is taken before the name
// goes, so a writer that makes the file at this moment finds its file gone and makes another.
bool removeIfUnheld(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0)
    return false;
  struct stat st {};
  bool removed = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
    removed = ::unlink(path.constData()) == 0;
  ::close(fd);
  return removed;
}

// "<name>.tmp-XXXXXX", or ".<name>.XXXXXX.part" of the exports of earlier versions.
bool isTempName(const QString& name) {
  if (name.startsWith(u'.') && name.endsWith(QLatin1String(".part")))
    return name.size() >= 14 && name[name.size() - 12] == u'.';
  const qsizetype at = name.lastIndexOf(QLatin1String(kTempMark));
  return at > 0 && name.size() - at == qsizetype(sizeof kTempMark - 1) + 6;
}

// A new temporary file beside target, locked for as long as fd stays open; -1 with errno.
int makeTemp(const QByteArray& target, QByteArray* temp) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    *temp = target + kTempMark + "XXXXXX";
    const int fd = ::mkostemp(temp->data(), O_CLOEXEC);
    if (fd < 0)
      return -1;
    struct stat st {};
    // Another write's clean-up may have taken it between its making and the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
      return fd;
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

void syncFolder(const QByteArray& file) {
  QByteArray folder = file;
  const qsizetype slash = folder.lastIndexOf('/');
  folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : folder.left(slash);
  const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

} // namespace

bool ReplaceFileWhole(const QString& path, const FileFiller& fill, QString* error, int mode) {
  QByteArray target = QFile::encodeName(path);
  char resolved[PATH_MAX];
  if (::realpath(target.constData(), resolved))
    target = resolved;
  struct stat old {};
  const bool existed = ::stat(target.constData(), &old) == 0;
  if (existed && S_ISDIR(old.st_mode))
    return fail(error, EISDIR);
  // The rename would replace a file its user may not write; even root keeps a write-protection.
  if (existed && ::access(target.constData(), W_OK) != 0)
    return fail(error, errno);
  if (existed && (old.st_mode & 0222) == 0)
    return fail(error, EACCES);

  const QFileInfo info(QFile::decodeName(target));
  RemoveStaleWriteTemps(info.absolutePath());
  QByteArray temp;
  const int fd = makeTemp(target, &temp);
  if (fd < 0)
    return fail(error, errno);
  const QString tempPath = QFile::decodeName(temp);
  QString why;
  int code = 0;
  bool ok = fill(tempPath, &why);
  if (ok) {
    const mode_t wanted = mode >= 0 ? mode_t(mode) : existed ? (old.st_mode & 07777) : 0644;
    ok = ::fchmod(fd, wanted) == 0 && ::fsync(fd) == 0 &&
         ::rename(temp.constData(), target.constData()) == 0;
    code = ok ? 0 : errno;
  }
  if (!ok)
    ::unlink(temp.constData());
  ::close(fd); // lets go of the lock only once the name is gone or replaced the file
  if (!ok) {
    if (error)
      *error = code ? systemText(code) : why;
    return false;
  }
  syncFolder(target); // the rename itself must reach the disk too
  return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
  return ReplaceFileWhole(
      path,
      [&bytes](const QString& temp, QString* why) {
        const int fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && writeAll(fd, bytes.constData(), size_t(bytes.size()));
        const int code = ok ? 0 : (errno ? errno : EIO);
        if (fd >= 0 && ::close(fd) != 0 && ok) {
          *why = systemText(errno);
          return false;
        }
        if (!ok)
          *why = systemText(code);
        return ok;
      },
      error);
}

int RemoveStaleWriteTemps(const QString& folder) {
  int removed = 0;
  const QDir dir(folder);
  for (const QFileInfo& stale :
       dir.entryInfoList({QStringLiteral("*.tmp-??????"), QStringLiteral(".*.??????.part")},
                         QDir::Files | QDir::Hidden | QDir::System)) {
    if (stale.isSymLink() || !isTempName(stale.fileName()))
      continue;
    if (removeIfUnheld(QFile::encodeName(stale.filePath()))) {
      DebugTrace(u"Removed the stale temporary file %s\n", stale.filePath());
      ++removed;
    }
  }
  return removed;
}
