/*
 * Checks the command line handed to a restarted program, which carries the process id to wait for,
 * and the reading of that id at the other end.
 */
#include "platform/ProgramRestart.h"

#include <gtest/gtest.h>

TEST(ProgramRestart, TheNewProgramWaitsForThisOne) {
  // An old --wait-pid goes together with its value before the new pair is appended, so repeated
  // restarts do not pile them up.
  const struct {
    QStringList arguments, restart;
  } cases[] = {
      {{}, {"--wait-pid", "42"}},
      {{"--home", "/h", "--demo"}, {"--home", "/h", "--demo", "--wait-pid", "42"}},
      {{"--wait-pid", "7", "--home", "/h"},
       {"--home", "/h", "--wait-pid", "42"}}, // restarted twice
  };
  for (const auto& c : cases)
    EXPECT_EQ(RestartArguments(c.arguments, 42), c.restart) << c.arguments.join(' ').toStdString();
}

TEST(ProgramRestart, WaitPidArgument) {
  // 0 stands for nothing to wait for: the option is absent, or its value is missing, not a number
  // or negative.
  const struct {
    QStringList arguments;
    qint64 pid;
  } cases[] = {
      {{"--home", "/h"}, 0},    {{"--wait-pid", "4711"}, 4711}, {{"--wait-pid"}, 0},
      {{"--wait-pid", "x"}, 0}, {{"--wait-pid", "-3"}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WaitPidArgument(c.arguments), c.pid) << c.arguments.join(' ').toStdString();
}
