#include "foundation/AtomicWrite.h"

#include "foundation/DebugTrace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kTempMark[] = ".vornzud-";
constexpr int kTempDigits = 16;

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

// A new temporary file beside target, locked for as long as fd stays open; -1 with errno.
int makeTemp(const QByteArray& target, QByteArray* temp) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const quint64 random = QRandomGenerator::system()->generate64();
    *temp = target + kTempMark + QByteArray::number(random, 16).rightJustified(kTempDigits, '0');
    const int fd = ::open(temp->constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST)
        continue;
      return -1;
    }
    struct stat st {};
    // Another write's clean-up may have taken it between its making and the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
      return fd;
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

// The temporary file as the filler writes it: every write goes to the disk at once, and the
// first error stays, whether or not the filler looks at it.
class TempSink final : public QIODevice {
public:
  explicit TempSink(int fd) : fd_(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
  int Failure() const { return failure_; }
  qint64 End() const { return end_; }
  bool isSequential() const override { return false; }
  qint64 size() const override { return end_; }

protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 length) override {
    if (failure_)
      return -1;
    const qint64 at = pos();
    qint64 done = 0;
    while (done < length) {
      const ssize_t n = ::pwrite(fd_, data + done, size_t(length - done), off_t(at + done));
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0) {
        failure_ = n < 0 ? errno : ENOSPC;
        setErrorString(systemText(failure_));
        break;
      }
      done += n;
    }
    end_ = std::max(end_, at + done);
    return done > 0 ? done : -1;
  }

private:
  int fd_;
  int failure_ = 0;
  qint64 end_ = 0;
};

// The leftovers of earlier writes to target that nobody holds.
void removeLeftoversOf(const QFileInfo& target) {
  const QString prefix = target.fileName() + QLatin1String(kTempMark);
  QDirIterator it(target.absolutePath(), QDir::Files | QDir::Hidden | QDir::System);
  while (it.hasNext()) {
    it.next();
    const QString name = it.fileName();
    if (name.size() == prefix.size() + kTempDigits && name.startsWith(prefix) &&
        IsWriteTempName(name) && removeIfUnheld(QFile::encodeName(it.filePath())))
      DebugTrace(u"Removed the stale temporary file %s\n", it.filePath());
  }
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

constexpr int kRefused = -1; // the filler said no, for the reason in its words (maybe none)

// Fills the temporary file at temp (open as fd); 0, kRefused or the system's error code, with the
// filler's reason in *why when it gave one.
using TempFiller = std::function<int(int fd, QString* why)>;

bool replaceWhole(const QString& path, int mode, QString* error, const TempFiller& fill) {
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

  removeLeftoversOf(QFileInfo(QFile::decodeName(target)));
  QByteArray temp;
  const int fd = makeTemp(target, &temp);
  if (fd < 0)
    return fail(error, errno);
  QString why;
  int code = fill(fd, &why);
  if (code == 0) {
    const mode_t wanted = mode >= 0 ? mode_t(mode) : existed ? (old.st_mode & 07777) : 0644;
    const bool ok = ::fchmod(fd, wanted) == 0 && ::fsync(fd) == 0 &&
                    ::rename(temp.constData(), target.constData()) == 0;
    code = ok ? 0 : errno;
  }
  if (code != 0)
    ::unlink(temp.constData());
  ::close(fd); // lets go of the lock only once the name is gone or replaced the file
  if (code != 0) {
    if (error)
      *error = code == kRefused || !why.isEmpty() ? why : systemText(code);
    return false;
  }
  syncFolder(target); // the rename itself must reach the disk too
  return true;
}

} // namespace

bool ReplaceFileWhole(const QString& path, const FileFiller& fill, QString* error, int mode) {
  return replaceWhole(path, mode, error, [&](int fd, QString* why) {
    TempSink out(fd);
    const bool filled = fill(out, why);
    out.close();
    struct stat st {};
    if (out.Failure() != 0) {
      if (filled)
        why->clear(); // the filler did not see it: the system's words say what happened
      return out.Failure();
    }
    if (::fstat(fd, &st) != 0)
      return errno;
    if (st.st_size != out.End())
      return EIO;
    return filled ? 0 : kRefused;
  });
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
  return ReplaceFileWhole(
      path,
      [&bytes](QIODevice& out, QString*) {
        return bytes.isEmpty() || out.write(bytes) == bytes.size();
      },
      error);
}

bool IsWriteTempName(const QString& name) {
  const qsizetype at = name.size() - kTempDigits - qsizetype(sizeof kTempMark - 1);
  if (at <= 0 || name.mid(at, sizeof kTempMark - 1) != QLatin1String(kTempMark))
    return false;
  return std::all_of(name.end() - kTempDigits, name.end(),
                     [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

int RemoveStaleWriteTemps(const QString& folder) {
  int removed = 0;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
  while (it.hasNext()) {
    it.next();
    if (!IsWriteTempName(it.fileName()) || it.fileInfo().isSymLink())
      continue;
    if (removeIfUnheld(QFile::encodeName(it.filePath()))) {
      DebugTrace(u"Removed the stale temporary file %s\n", it.filePath());
      ++removed;
    }
  }
  return removed;
}
