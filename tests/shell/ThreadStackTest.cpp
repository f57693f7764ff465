// The walk's watchdog names where the user interface waits from a stack taken the moment it finds
// it silent: a thread held in a function of ours shows that function and the wait it is in.
#include "support/ThreadStack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace thread_stack_test {

std::mutex gate;
std::condition_variable opened;
bool gateOpen = false;
std::atomic<pid_t> held{0};

[[gnu::noinline]] void WaitAtTheStackTestsGate() {
  held = pid_t(syscall(SYS_gettid));
  std::unique_lock lock(gate);
  opened.wait(lock, [] { return gateOpen; });
}

} // namespace thread_stack_test

using namespace thread_stack_test;

TEST(ThreadStack, AHeldThreadShowsTheFunctionItWaitsIn) {
  gateOpen = false;
  held = 0;
  std::thread waiter(WaitAtTheStackTestsGate);
  while (!held.load())
    std::this_thread::yield();
  // Until the wait itself (a stack taken before it would be the wait's approach).
  QString stack;
  for (int tries = 0; tries < 200 && !stack.contains("pthread_cond_wait"); ++tries)
    stack = ThreadStackNow(held);
  {
    std::lock_guard lock(gate);
    gateOpen = true;
  }
  opened.notify_all();
  waiter.join();
  EXPECT_TRUE(stack.contains("WaitAtTheStackTestsGate")) << stack.toStdString();
  EXPECT_TRUE(stack.contains("pthread_cond_wait")) << "where it waits\n" << stack.toStdString();
}
