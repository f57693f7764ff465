#include "shell/SingleInstance.h"

#include "foundation/DebugTrace.h"
#include "foundation/FileSystem.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <utility>

#include <cerrno>
#include <signal.h>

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

bool LockHolderIsThisProgram(const QString& holderExecutable, const QString& ownExecutable,
                             bool socketAnswers) {
  return (!holderExecutable.isEmpty() && holderExecutable == ownExecutable) || socketAnswers;
}

QString ProcessExecutable(qint64 pid) {
  QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
  // A program updated while it runs still is this program.
  if (target.endsWith(QLatin1String(" (deleted)")))
    target.chop(10);
  return target;
}

SingleInstance::SingleInstance(const QString& programDir, QObject* parent)
    : QObject(parent), programDir_(canonical(programDir)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::ServerName(const QString& programDir) {
  const QByteArray hash =
      QCryptographicHash::hash(canonical(programDir).toUtf8(), QCryptographicHash::Sha256);
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty())
    dir = QDir::tempPath();
  return dir + "/vornzud-" + QString::fromLatin1(hash.toHex().left(24)) + ".sock";
}

bool SingleInstance::heldBy(qint64 pid) const {
  qint64 holder = 0;
  QString host, application;
  return pid > 0 && lock_->getLockInfo(&holder, &host, &application) && holder == pid;
}

QString SingleInstance::lockPath() const { return programDir_ + "/.instance.lock"; }

// A holder on this machine whose process is gone, or that is another program, is dead; a lock
// that cannot be read tells nothing, and the socket decides.
SingleInstance::Holder SingleInstance::lockHolder() const {
  qint64 pid = 0;
  QString host, application;
  if (!lock_->getLockInfo(&pid, &host, &application))
    return Holder::Unknown;
  if (!host.isEmpty() && host != QSysInfo::machineHostName())
    return Holder::Alive;
  if (!processAlive(pid))
    return Holder::Dead;
  const QString executable = ProcessExecutable(pid);
  const QString own = ProcessExecutable(QCoreApplication::applicationPid());
  const bool same = !executable.isEmpty() && executable == own;
  if (LockHolderIsThisProgram(executable, own, !same && answers(ServerName(programDir_))))
    return Holder::Alive;
  DebugTrace(u"SingleInstance: the lock names process %d, which is not this program (%s)\n", pid,
             executable);
  return Holder::Dead;
}

bool SingleInstance::Claim(qint64 previousPid, int waitMs) {
  lock_ = std::make_unique<QLockFile>(lockPath());
  lock_->setStaleLockTime(0); // only a dead owner makes the lock stale
  const QDeadlineTimer deadline(waitMs);
  bool waiting = false;
  bool removedStale = false;
  while (!lock_->tryLock(0)) {
    const bool held = lock_->error() == QLockFile::LockFailedError;
    if (held && heldBy(previousPid) && !deadline.hasExpired()) {
      if (!std::exchange(waiting, true))
        DebugTrace(u"SingleInstance: waiting for program %d to end\n", previousPid);
      QThread::msleep(50);
      continue;
    }
    // Qt takes over a dead holder's lock only where it can write a second lock file beside it,
    // which a full disk refuses: the holder is checked here whatever the disk says.
    const Holder holder = held ? lockHolder() : Holder::Unknown;
    if (holder == Holder::Alive) {
      lock_.reset();
      return false;
    }
    if (holder == Holder::Dead && !std::exchange(removedStale, true)) {
      DebugTrace(u"SingleInstance: removing the lock of a program that died\n");
      if (QFile::remove(lockPath()))
        continue;
    }
    lock_.reset();
    // A full or read-only folder takes no lock file: the socket alone decides.
    DebugTrace(u"SingleInstance: no lock file in %s (%s); the socket decides\n", programDir_,
               WriteProblem(programDir_));
    return claimSocket(previousPid, deadline);
  }
  const QString name = ServerName(programDir_);
  QLocalServer::removeServer(name); // left behind by a program that died
  listen(name);
  return true;
}

// Without the lock the socket is the check: one that answers belongs to a running program; one
// that does not was left by a program that died and is taken over.
bool SingleInstance::claimSocket(qint64 previousPid, const QDeadlineTimer& deadline) {
  const QString name = ServerName(programDir_);
  // Listening replaces the socket file, so whether it answers is asked first.
  while (answers(name)) {
    if (previousPid <= 0 || !processAlive(previousPid) || deadline.hasExpired())
      return false;
    QThread::msleep(50); // the program that restarted this one is still ending
  }
  if (QFileInfo::exists(name)) {
    DebugTrace(u"SingleInstance: taking over the stale socket %s\n", name);
    QLocalServer::removeServer(name);
  }
  listen(name); // a socket that cannot be made is no sign of another program either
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

bool SingleInstance::answers(const QString& name) {
  QLocalSocket probe;
  probe.connectToServer(name);
  const bool connected = probe.waitForConnected(1000);
  probe.abort();
  return connected;
}

bool SingleInstance::processAlive(qint64 pid) {
  return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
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
