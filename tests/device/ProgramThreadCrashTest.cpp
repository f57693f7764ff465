// A fault on a thread that the program started leaves its crash report, a stack overflow too.
#include "support/CrashingProgram.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

TEST(ProgramThreadCrash, AStackOverflowOnAHostClassifierThreadIsReported) {
  CrashingProgram program(DEVICE_CRASH_HELPER, "vornzud");
  ASSERT_TRUE(program.Crash("classify"));
  EXPECT_TRUE(program.ReportText().contains("Exception code: C00000FD STACK_OVERFLOW"))
      << program.ReportText().toStdString();
}
