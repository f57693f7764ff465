/*
 * Writes time-stamped entries to a file that is opened and closed for each one. TLog::Open
 * prepares the folders and file and then publishes their paths under the mutex; Write takes the
 * same mutex, builds the bytes with Entry and appends them. Until an Open has succeeded the path
 * is empty and entries go nowhere. AppendErrorLog shares the append code but uses neither the
 * logger nor its mutex.
 */
#include "foundation/Log.h"

#include "platform/Clock.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Opens for appending, creating the file when missing and never emptying it.
int openForAppend(const QString& path) {
  // O_APPEND makes each write land at the current end of the file, even when another process has
  // added to it; O_CLOEXEC keeps the descriptor out of programs started meanwhile.
  return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                0666);
}

// False when the file cannot be opened.
bool appendToFile(const QString& path, const QByteArray& bytes) {
  if (path.isEmpty())
    return false;
  const int fd = openForAppend(path);
  if (fd < 0)
    return false;
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  // write may take only part of the bytes or be interrupted by a signal, so the loop goes on with
  // the rest.
  while (left > 0) {
    const ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break; // disk full or the like: the entry is lost, as with any write failure
    p += n;
    left -= n;
  }
  ::close(fd);
  // True says that the file could be opened, not that all bytes arrived.
  return true;
}

// An abandoned mutex is owned by the waiter too and has to be released like any other.
bool lockObtained(DWORD rc) { return rc == WAIT_OBJECT_0 || rc == WAIT_ABANDONED; }

// Holds the logger's mutex for a scope, when it could be obtained.
class Held {
public:
  explicit Held(MutexHandle m) : m_(m), ok_(lockObtained(WaitForMutex(m, INFINITE))) {}
  ~Held() {
    if (ok_)
      ReleaseMutexHandle(m_);
  }
  explicit operator bool() const { return ok_; }

private:
  MutexHandle m_;
  bool ok_;
};

} // namespace

TLog::TLog() : mutex_(CreateUnnamedMutex()) {}

TLog::~TLog() { CloseMutexHandle(mutex_); }

TLog& TLog::Instance() {
  // Never destroyed: services may still write while the process ends.
  static TLog* log = new TLog;
  return *log;
}

int TLog::Open(const QString& folder) {
  QString root = folder;
  root.replace('\\', '/');
  if (root.isEmpty())
    return 0;
  if (!root.endsWith('/'))
    root += '/';
  if (!QDir().mkpath(root))
    return 0;

  // Folder and file name come from one reading of the clock, so they agree even around midnight.
  const QDateTime now = Clock::instance().now();
  const QString day = root + now.toString(u"yyyy-MM-dd") + '/';
  if (!QDir(day).exists() && !QDir().mkdir(day))
    return 0;
  const QString file = day + now.toString(u"yyyyMMddHHmmss") + ".txt";
  // Creates the file now, so that an unwritable folder makes Open fail and not the later writes.
  const int fd = openForAppend(file);
  if (fd < 0)
    return 0;
  ::close(fd);

  // The paths change only after every step that can fail, which leaves the old file in use after a
  // failed Open.
  Held held(mutex_);
  if (!held)
    return 0;
  dayFolder_ = day;
  filePath_ = file;
  return 1;
}

int TLog::Write(int level, const QString& message) {
  // Waits directly instead of through Held because the caller gets the wait result.
  const DWORD rc = WaitForMutex(mutex_, INFINITE);
  if (!lockObtained(rc))
    return int(rc);
  // The time is read while the mutex is held, so entries are stamped in the order they are
  // written.
  appendToFile(filePath_, Entry(Clock::instance().now(), level, message));
  return ReleaseMutexHandle(mutex_);
}

QString TLog::FilePath() const {
  Held held(mutex_);
  return held ? filePath_ : QString();
}

QString TLog::DayFolder() const {
  Held held(mutex_);
  return held ? dayFolder_ : QString();
}

QByteArray TLog::Entry(const QDateTime& t, int level, const QString& message) {
  QString text = QString::number(level) + ' ' + message;
  const qsizetype room = kTextMax - 2; // the first line end
  // Room is 1021 characters: level 3 with a 2000-character message makes 2002, is cut to 1021 and
  // keeps 1019 of the message.
  if (text.size() > room) {
    text.truncate(room);
    // The cut may split a surrogate pair, and half a pair has no UTF-8 form.
    if (text.back().isHighSurrogate())
      text.chop(1);
  }
  return (TimeStamp(t) + text + "\r\n\r\n").toUtf8();
}

QString TLog::TimeStamp(const QDateTime& t) { return t.toString(u"[yyyy-MM-dd HH:mm:ss]"); }

int AppendErrorLog(const char* text, int length, const char* path) {
  const QString file =
      path ? QString::fromUtf8(path).replace('\\', '/') : Folders::ProgramPath("errorlog.log");
  QByteArray line = TLog::TimeStamp(Clock::instance().now()).toUtf8();
  // A positive length takes exactly that many bytes, NULs included; a null text leaves just the
  // time stamp.
  if (text)
    line += length > 0 ? QByteArray(text, length) : QByteArray(text);
  line += '\n';
  return appendToFile(file, line) ? 0 : -1;
}
