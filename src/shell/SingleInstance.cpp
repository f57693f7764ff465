#include "shell/SingleInstance.h"

#include "foundation/DebugTrace.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <utility>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr char kActivate[] = "activate\n";
constexpr char kShown[] = "shown\n";

QString canonical(const QString& dir) {
  const QString c = QFileInfo(dir).canonicalFilePath();
  return c.isEmpty() ? QDir(dir).absolutePath() : c;
}

// Runs an event loop until the socket holds a line or is closed, or the time is over.
bool waitForLine(QLocalSocket& socket, int timeoutMs) {
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(&socket, &QLocalSocket::readyRead, &loop, &QEventLoop::quit);
  QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
  timer.start(timeoutMs);
  while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState &&
         timer.isActive())
    loop.exec();
  return socket.canReadLine();
}

} // namespace

SingleInstance::SingleInstance(const QString& programDir, QObject* parent)
    : QObject(parent), programDir_(canonical(programDir)) {}

SingleInstance::~SingleInstance() {
  // The socket goes before the lock: the next holder's socket must not meet this one's removal.
  delete server_;
  server_ = nullptr;
  if (lock_ >= 0)
    ::close(lock_);
}

QString SingleInstance::ServerName(const QString& programDir) {
  const QByteArray hash =
      QCryptographicHash::hash(canonical(programDir).toUtf8(), QCryptographicHash::Sha256);
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty())
    dir = QDir::tempPath();
  return dir + "/vornzud-" + QString::fromLatin1(hash.toHex().left(24)) + ".sock";
}

// The lock is on the folder itself: it is there on any disk, full or read-only, and two names of
// one folder are one lock. Closed on exec, so no program started from here inherits it.
bool SingleInstance::lockFolder() {
  if (lock_ < 0)
    lock_ = ::open(QFile::encodeName(programDir_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock_ < 0) {
    DebugTrace(u"SingleInstance: %s cannot be opened (%s)\n", programDir_,
               QString::fromLocal8Bit(std::strerror(errno)));
    return true; // no lock to take: what fails next says why
  }
  int result;
  do
    result = ::flock(lock_, LOCK_EX | LOCK_NB);
  while (result != 0 && errno == EINTR);
  return result == 0;
}

bool SingleInstance::Claim(qint64 previousPid, int waitMs) {
  const QDeadlineTimer deadline(waitMs);
  bool waiting = false;
  while (!lockFolder()) {
    // The program that restarted this one holds the folder until its last file closes, which in
    // its exit comes after its memory and its executable's name are gone: nothing of its state is
    // judged but that it exists. Once it is gone, so is its lock, and one more try decides.
    const bool gone = !processExists(previousPid);
    if (gone && lockFolder())
      break;
    if (gone || deadline.hasExpired()) {
      ::close(lock_);
      lock_ = -1;
      return false;
    }
    if (!std::exchange(waiting, true))
      DebugTrace(u"SingleInstance: waiting for program %d to end\n", previousPid);
    QThread::msleep(50);
  }
  const QString name = ServerName(programDir_);
  QLocalServer::removeServer(name); // left behind by a program that died
  listen(name);
  return true;
}

bool SingleInstance::listen(const QString& name) {
  delete server_;
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
  if (server_->listen(name))
    return true;
  DebugTrace(u"SingleInstance: cannot listen on %s: %s\n", name, server_->errorString());
  return false;
}

// Alive, exiting or a zombie not yet reaped.
bool SingleInstance::processExists(qint64 pid) {
  return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

void SingleInstance::onConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine())
        return;
      const QByteArray request = socket->readLine(64);
      if (request != kActivate) {
        socket->abort();
        return;
      }
      emit activationRequested();
      socket->write(kShown);
      socket->flush();
      socket->disconnectFromServer();
    });
  }
}

bool SingleInstance::ActivateRunning(int timeoutMs) {
  const QString name = ServerName(programDir_);
  QElapsedTimer clock;
  clock.start();
  QLocalSocket socket;
  // The running program may have taken the lock a moment ago and not listen yet.
  while (true) {
    socket.connectToServer(name);
    if (socket.waitForConnected(qMax(1, timeoutMs - int(clock.elapsed()))))
      break;
    if (clock.elapsed() >= timeoutMs)
      return false;
    QEventLoop wait;
    QTimer::singleShot(50, &wait, &QEventLoop::quit);
    wait.exec();
  }
  socket.write(kActivate);
  socket.flush();
  const int left = qMax(1, timeoutMs - int(clock.elapsed()));
  const bool shown = waitForLine(socket, left) && socket.readLine(64) == kShown;
  socket.abort();
  return shown;
}
