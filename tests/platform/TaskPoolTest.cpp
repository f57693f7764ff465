// A pool's threads may get no CPU for seconds on a loaded machine; the thread that hands them work
// (a device link's reader) must not wait for them. A tracer holds the pool's only thread where a
// starved one stays: woken for a task but not yet running.
#include "platform/TaskPool.h"

#include "support/WaitUntil.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>

#include <csignal>

#include <poll.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool Sleeping(pid_t pid, pid_t tid) {
  QFile stat(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(tid));
  if (!stat.open(QIODevice::ReadOnly))
    return false;
  const QByteArray line = stat.readAll();
  return line.mid(line.lastIndexOf(')') + 2, 1) == "S";
}

// In the child: a pool of two threads, whose first the parent holds while it waits for work; the
// other takes a task and waits again, and then two more tasks are handed in: the first wakes the
// held thread, which does not run. A word to the parent once both were accepted.
[[noreturn]] void SubmitWhileHeld(int toParent, int fromParent) {
  TaskPool pool("held pool", 2);
  std::latch both(2);
  for (int i = 0; i < 2; ++i)
    pool.Submit([&both, toParent] {
      both.arrive_and_wait(); // one task a thread
      const pid_t tid = ::gettid();
      (void)!::write(toParent, &tid, sizeof tid);
    });
  pid_t other = 0;
  if (::read(fromParent, &other, sizeof other) != sizeof other)
    ::_exit(1);
  std::atomic<bool> ran{false};
  pool.Submit([&ran] { ran = true; });
  while (!ran || !Sleeping(::getpid(), other))
    ::usleep(1000);
  pool.Submit([] {});
  pool.Submit([] {});
  (void)!::write(toParent, "s", 1);
  char end;
  if (::read(fromParent, &end, 1) != 1)
    ::_exit(1);
  ::_exit(0); // the held thread runs again; nothing to tidy in a child
}

} // namespace

TEST(TaskPool, ASubmitReturnsWhileThePoolsThreadIsHeldAfterItsWakeUp) {
  int up[2], down[2];
  ASSERT_EQ(::pipe(up), 0);
  ASSERT_EQ(::pipe(down), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0)
    SubmitWhileHeld(up[1], down[0]);
  pid_t tids[2] = {};
  for (pid_t& tid : tids)
    ASSERT_EQ(::read(up[0], &tid, sizeof tid), ssize_t(sizeof tid));
  const pid_t tid = tids[0];
  // Held only once it waits for the next task, as a starved thread would be.
  ASSERT_TRUE(WaitUntil([&] { return Sleeping(child, tid) && Sleeping(child, tids[1]); },
                        kLongWaitMs));
  const bool held = ::ptrace(PTRACE_SEIZE, tid, nullptr, nullptr) == 0 &&
                    ::ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr) == 0;
  int status = 0;
  if (held)
    ::waitpid(tid, &status, __WALL);
  (void)!::write(down[1], &tids[1], sizeof tids[1]);
  pollfd accepted{up[0], POLLIN, 0};
  const bool returned = held && ::poll(&accepted, 1, kLongWaitMs) == 1;
  if (held)
    ::ptrace(PTRACE_DETACH, tid, nullptr, nullptr);
  (void)!::write(down[1], "e", 1);
  if (!returned)
    ::kill(child, SIGKILL); // it may wait for ever on a thread that never got the task
  ::waitpid(child, &status, 0);
  for (int fd : {up[0], up[1], down[0], down[1]})
    ::close(fd);
  if (!held)
    GTEST_SKIP() << "this process may not trace its child";
  EXPECT_TRUE(returned) << "the submitter waited for the held thread";
  EXPECT_TRUE(!returned || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
}
