#include "shell/SingleInstance.h"
#include "support/ScopedMount.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The socket file that a killed program leaves: bound once, nobody listening.
void leaveStaleSocket(const QString& name) {
  QLocalServer::removeServer(name);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(name);
  ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
  memcpy(address.sun_path, path.constData(), size_t(path.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
  ASSERT_TRUE(QFile::exists(name));
}

} // namespace

TEST(SingleInstance, TheFirstClaimAnswersTheLaterOnes) {
  QTemporaryDir home, other;
  auto first = std::make_unique<SingleInstance>(home.path());
  ASSERT_TRUE(first->Claim());
  QSignalSpy asked(first.get(), &SingleInstance::activationRequested);

  SingleInstance second(home.path() + "/"); // the same folder, written otherwise
  EXPECT_FALSE(second.Claim());
  EXPECT_TRUE(second.ActivateRunning());
  EXPECT_EQ(asked.count(), 1);

  SingleInstance elsewhere(other.path());
  EXPECT_TRUE(elsewhere.Claim()) << "another program folder is another program";

  first.reset();
  SingleInstance after(home.path());
  EXPECT_TRUE(after.Claim()) << "the lock goes with the program that held it";
}

TEST(SingleInstance, ALockOfAProgramThatDiedIsTakenOver) {
  QTemporaryDir home;
  QFile lock(home.filePath(".instance.lock"));
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  lock.write("2147480000\nvornzud\n\n"); // a process id that does not run
  lock.close();
  // A socket file left behind, too.
  QLocalServer leftover;
  ASSERT_TRUE(leftover.listen(SingleInstance::ServerName(home.path())));
  SingleInstance instance(home.path());
  EXPECT_TRUE(instance.Claim());
}

TEST(SingleInstance, NobodyAnsweringIsNoActivation) {
  QTemporaryDir home;
  SingleInstance first(home.path());
  ASSERT_TRUE(first.Claim());
  // A server of that name that never answers stands for a program that hangs.
  QLocalServer::removeServer(SingleInstance::ServerName(home.path()));
  QLocalServer mute;
  ASSERT_TRUE(mute.listen(SingleInstance::ServerName(home.path())));
  SingleInstance second(home.path());
  EXPECT_FALSE(second.Claim());
  EXPECT_FALSE(second.ActivateRunning(200));
}

TEST(SingleInstance, ARestartWaitsBoundedAndOnlyForTheProgramThatStartedIt) {
  QTemporaryDir home;
  SingleInstance running(home.path());
  ASSERT_TRUE(running.Claim());
  QElapsedTimer clock;
  clock.start();
  SingleInstance other(home.path());
  EXPECT_FALSE(other.Claim(QCoreApplication::applicationPid() + 1, 5000));
  EXPECT_LT(clock.elapsed(), 1000) << "another program holds the folder: no wait";
  clock.restart();
  SingleInstance restarted(home.path());
  EXPECT_FALSE(restarted.Claim(QCoreApplication::applicationPid(), 300));
  EXPECT_GE(clock.elapsed(), 290) << "it waited for the program that started it";
  EXPECT_LT(clock.elapsed(), 3000) << "and not for ever";
}

// A full or read-only program folder takes no lock file: the socket holds the check alone, and a
// stale one is taken over.
TEST(SingleInstance, TheCheckHoldsWithoutALockFile) {
  QTemporaryDir home;
  ScopedMount readOnly(ScopedMount::ReadOnly, home.path());
  if (!readOnly.ok())
    GTEST_SKIP() << "no mount here";
  const QString name = SingleInstance::ServerName(home.path());
  leaveStaleSocket(name);

  auto first = std::make_unique<SingleInstance>(home.path());
  ASSERT_TRUE(first->Claim()) << "the stale socket is taken over";
  QSignalSpy asked(first.get(), &SingleInstance::activationRequested);
  SingleInstance second(home.path());
  EXPECT_FALSE(second.Claim()) << "the running program still answers";
  EXPECT_TRUE(second.ActivateRunning());
  EXPECT_EQ(asked.count(), 1);

  first.reset();
  SingleInstance after(home.path());
  EXPECT_TRUE(after.Claim());
}

TEST(SingleInstance, AStaleSocketIsTakenOverWithTheLock) {
  QTemporaryDir home;
  leaveStaleSocket(SingleInstance::ServerName(home.path()));
  SingleInstance first(home.path());
  ASSERT_TRUE(first.Claim());
  QSignalSpy asked(&first, &SingleInstance::activationRequested);
  SingleInstance second(home.path());
  EXPECT_FALSE(second.Claim());
  EXPECT_TRUE(second.ActivateRunning());
  EXPECT_EQ(asked.count(), 1);
}

// After a crash the lock of the dead program stays; a full or read-only disk takes no new lock
// file, and still the dead holder is no running program.
TEST(SingleInstance, ALockOfAProgramThatDiedIsNoHolderOnAFullOrReadOnlyDisk) {
  for (const ScopedMount::Kind kind : {ScopedMount::Tmpfs, ScopedMount::ReadOnly}) {
    SCOPED_TRACE(kind == ScopedMount::Tmpfs ? "full" : "read-only");
    QTemporaryDir home;
    std::unique_ptr<ScopedMount> disk;
    if (kind == ScopedMount::Tmpfs)
      disk = std::make_unique<ScopedMount>(ScopedMount::Tmpfs, home.path(), 1 << 20);
    QFile lock(home.filePath(".instance.lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("2147480000\nvornzud\n\n"); // a process id that does not run
    lock.close();
    if (kind == ScopedMount::Tmpfs)
      FillDisk(home.path());
    else
      disk = std::make_unique<ScopedMount>(ScopedMount::ReadOnly, home.path());
    if (!disk->ok())
      GTEST_SKIP() << "no mount here";

    auto first = std::make_unique<SingleInstance>(home.path());
    ASSERT_TRUE(first->Claim()) << "the holder is dead";
    SingleInstance second(home.path());
    EXPECT_FALSE(second.Claim()) << "the program that took over still counts";
    first.reset();
    disk.reset();
  }
}

TEST(SingleInstance, OnlyThisProgramHoldsALock) {
  const QString own = "/opt/vornzud/bin/vornzud";
  const struct {
    QString holder;
    bool answers;
    bool thisProgram;
  } cases[] = {
      {own, false, true},               // this program, not listening yet
      {"/usr/bin/sleep", false, false}, // the process id went to another program
      {"/usr/bin/sleep", true, true},   // whatever runs there, a program answers for the folder
      {QString(), false, false},        // another user's process
      {QString(), true, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LockHolderIsThisProgram(c.holder, own, c.answers), c.thisProgram)
        << c.holder.toStdString() << " " << c.answers;
}

// After a reboot the id of the lock's dead holder may belong to another live program: the lock is
// stale all the same, on a full or read-only disk too. A live holder that is this program is not.
TEST(SingleInstance, ALockNamingAnotherLiveProgramIsTakenOver) {
  QProcess stranger;
  stranger.start("sleep", {"600"});
  ASSERT_TRUE(stranger.waitForStarted());
  for (const QString disk : {"plain", "full", "read-only"}) {
    SCOPED_TRACE(disk.toStdString());
    for (const qint64 holder : {stranger.processId(), QCoreApplication::applicationPid()}) {
      QTemporaryDir home;
      std::unique_ptr<ScopedMount> mount;
      if (disk == "full")
        mount = std::make_unique<ScopedMount>(ScopedMount::Tmpfs, home.path(), 1 << 20);
      QFile lock(home.filePath(".instance.lock"));
      ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
      // As this program writes it: the holder's id, this program's name and this host.
      lock.write(QByteArray::number(holder) + '\n' + QCoreApplication::applicationName().toUtf8() +
                 '\n' + QSysInfo::machineHostName().toUtf8() + '\n');
      lock.close();
      if (disk == "full")
        FillDisk(home.path());
      else if (disk == "read-only")
        mount = std::make_unique<ScopedMount>(ScopedMount::ReadOnly, home.path());
      if (mount && !mount->ok())
        GTEST_SKIP() << "no mount here";
      SingleInstance instance(home.path());
      EXPECT_EQ(instance.Claim(), holder == stranger.processId()) << holder;
    }
  }
  stranger.kill();
  stranger.waitForFinished();
}
