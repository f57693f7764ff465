// A request to end the process becomes an event of the thread's loop: the handler runs there, not
// inside the signal handler, once a request, for each of the signals that ask.
#include "platform/TermSignals.h"
#include "support/WaitUntil.h"

#include <QObject>
#include <gtest/gtest.h>

#include <csignal>

TEST(TermSignals, ARequestToEndRunsTheHandlerOnTheEventLoop) {
  QObject context;
  int calls = 0;
  ASSERT_TRUE(OnTerminationRequest(&context, [&] { ++calls; }));
  int expected = 0;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    ASSERT_EQ(::raise(signal), 0);
    EXPECT_EQ(calls, expected) << "not inside the signal handler";
    ++expected;
    EXPECT_TRUE(WaitUntil([&] { return calls == expected; }));
  }
  WaitUntil([] { return false; }, 100);
  EXPECT_EQ(calls, expected) << "once a request";
  for (const int signal : {SIGTERM, SIGHUP, SIGINT})
    std::signal(signal, SIG_DFL);
}
