#include "InstanceStarts.h"

#include "shell/SingleInstance.h"
#include "support/ScopedMount.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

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

// A lock file as this program's earlier versions wrote it: the holder's id, name and host.
void LeaveLockFile(const QString& home, const QByteArray& content) {
  QFile lock(home + "/.instance.lock");
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  lock.write(content);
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

// The restarted program waits for the folder while the process that started it exists, whatever
// that process runs, and no longer than it was told.
TEST(SingleInstance, ARestartWaitsBoundedWhileTheProcessItWasHandedExists) {
  QTemporaryDir home;
  SingleInstance running(home.path());
  ASSERT_TRUE(running.Claim());
  QElapsedTimer clock;
  clock.start();
  SingleInstance afterAGone(home.path());
  // A process id that does not run: no wait at all, so never the whole of a bound this long.
  constexpr int kLongBoundMs = 600000;
  EXPECT_FALSE(afterAGone.Claim(2147480000, kLongBoundMs));
  EXPECT_LT(clock.elapsed(), kLongBoundMs) << "nothing to wait for";

  QProcess other; // a live process of another program
  other.start("sleep", {"600"});
  ASSERT_TRUE(other.waitForStarted());
  clock.restart();
  SingleInstance restarted(home.path());
  EXPECT_FALSE(restarted.Claim(other.processId(), 300));
  EXPECT_GE(clock.elapsed(), 290) << "it waited while the process existed";
  EXPECT_EQ(other.state(), QProcess::Running) << "and gave up at its bound, not at its end";
  other.kill();
  other.waitForFinished();
}

// A read-only program folder takes no write: the lock holds there too, and a stale socket is taken
// over.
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

// Two programs started on one program folder at the same instant: exactly one runs, whatever an
// earlier program left behind, and the other raises it and ends.
TEST(SingleInstanceProcess, TwoStartsAtOneInstantRunOneProgram) {
  QTemporaryDir elsewhere;
  Start otherHome(elsewhere.path()); // this program running on another home
  ASSERT_TRUE(otherHome.Started());
  otherHome.Go();
  ASSERT_TRUE(otherHome.Verdict().startsWith("running"));
  QProcess dead;
  dead.start("true");
  ASSERT_TRUE(dead.waitForFinished());
  const QByteArray host = QSysInfo::machineHostName().toUtf8();

  const struct {
    const char* left;
    QByteArray lock; // empty: no lock file
  } cases[] = {
      {"nothing", {}},
      {"a dead program's lock", QByteArray::number(dead.processId()) + "\nvornzud\n" + host + "\n"},
      {"a lock naming this program on another home",
       QByteArray::number(otherHome.Pid()) + "\nvornzud\n" + host + "\n"},
      {"garbage", QByteArray("\x7f\xff garbage\n\n\n-1\n", 17)},
  };
  constexpr int kRounds = 12;
  for (const auto& c : cases) {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(testing::Message() << c.left << ", round " << round);
      QTemporaryDir home;
      if (!c.lock.isEmpty())
        LeaveLockFile(home.path(), c.lock);
      if (round % 2) // and the socket of a program that was killed
        leaveStaleSocket(SingleInstance::ServerName(home.path()));
      auto first = std::make_unique<Start>(home.path());
      auto second = std::make_unique<Start>(home.path());
      ASSERT_TRUE(first->Started() && second->Started());
      first->Go();
      second->Go();
      const QStringList verdicts = {first->Verdict(), second->Verdict()};
      const bool firstRuns = verdicts[0].startsWith("running");
      EXPECT_EQ(int(firstRuns) + int(verdicts[1].startsWith("running")), 1)
          << verdicts.join(" / ").toStdString();
      EXPECT_EQ(verdicts[firstRuns ? 1 : 0], "refused raised");
      EXPECT_EQ((firstRuns ? first : second)->NextLine(), "raised");
    }
  }
}

