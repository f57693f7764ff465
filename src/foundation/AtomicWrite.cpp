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
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail(QString* error, int code) {
  if (error) {
    QString message = QString::fromLocal8Bit(std::strerror(code));
    const qsizetype cut = message.indexOf('\n');
    *error = cut < 0 ? message : message.left(cut);
  }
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

} // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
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

  QByteArray temp = target + ".tmp-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0)
    return fail(error, errno);
  const mode_t mode = existed ? (old.st_mode & 07777) : 0644;
  bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes.constData(), size_t(bytes.size())) &&
            ::fsync(fd) == 0;
  int code = ok ? 0 : (errno ? errno : EIO);
  if (::close(fd) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (ok && ::rename(temp.constData(), target.constData()) != 0) {
    ok = false;
    code = errno;
  }
  if (!ok) {
    ::unlink(temp.constData());
    return fail(error, code);
  }
  // The rename itself must reach the disk too.
  QByteArray folder = target;
  const qsizetype slash = folder.lastIndexOf('/');
  folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : folder.left(slash);
  const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

int RemoveStaleWriteTemps(const QString& folder) {
  int removed = 0;
  const QDir dir(folder);
  for (const QFileInfo& stale :
       dir.entryInfoList({QStringLiteral("*.tmp-??????")}, QDir::Files | QDir::Hidden)) {
    if (!stale.isSymLink() && QFile::remove(stale.filePath())) {
      DebugTrace(u"Removed the stale temporary file %s\n", stale.filePath());
      ++removed;
    }
  }
  return removed;
}
