/*
 * Pins a path to one file through a descriptor, keeps it only for a regular file, and offers the
 * descriptor's link as a name to open.
 */
#include "events/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFile::~RegularFile() {
  if (fd_ >= 0)
    ::close(fd_);
}

bool RegularFile::Hold(const QString& path, QString* error) {
  if (fd_ >= 0)
    ::close(fd_);
  // A path descriptor opens nothing: no FIFO waits, no device wakes.
  fd_ = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
  if (fd_ < 0) {
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  struct stat st {};
  // The type is asked of the descriptor, so replacing the path meanwhile cannot change the answer.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    *error = QStringLiteral("not a regular file");
    return false;
  }
  return true;
}

QString RegularFile::Path() const {
  return fd_ < 0 ? QString() : QStringLiteral("/proc/self/fd/%1").arg(fd_);
}
