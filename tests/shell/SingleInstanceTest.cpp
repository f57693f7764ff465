#include "shell/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
