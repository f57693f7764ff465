#include "InstanceStarts.h"

#include "shell/SingleInstance.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A program restarted by a language change comes back while the one that started it is in its
// exit: that one's memory and executable are gone, its lock on the folder is not yet.
TEST(SingleInstanceProcess, ARestartComesBackWhileTheOldProgramIsInItsExit) {
  QTemporaryDir home;
  ExitingProgram old(home.path());
  const qint64 oldPid = old.Pid();
  ASSERT_GT(oldPid, 0);
  ASSERT_EQ(ProcessState(oldPid), 'Z');
  ASSERT_TRUE(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(oldPid)).isEmpty());
  SingleInstance meanwhile(home.path());
  ASSERT_FALSE(meanwhile.Claim()) << "the old program still holds the folder";

  Start restarted(home.path(), {"--wait-pid", QString::number(oldPid)}, true);
  ASSERT_TRUE(restarted.Started());
  restarted.Go();
  ASSERT_TRUE(restarted.Traced("waiting for program")) << "it waits for the exiting program";
  old.Release();
  EXPECT_TRUE(restarted.Verdict().startsWith("running"));
}
