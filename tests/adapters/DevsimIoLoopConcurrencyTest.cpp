// The shared I/O loop's timers: each client is called once its time came and not before, in the
// order of the times, however many others wait; a client removed by another's call is not
// called; a reschedule moves a client's call.
#include "adapters/DevsimIoLoop.h"
#include "adapters/DevsimSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using devsim::IoLoop;

namespace {

struct Log {
  std::mutex mutex;
  std::vector<std::pair<int, std::int64_t>> calls; // client number, late by (ms)
};

class TimerClient : public IoLoop::Client {
public:
  TimerClient(int number, std::int64_t due, Log* log) : number(number), due(due), log(log) {}
  std::int64_t OnReadable(char*, std::size_t) override { return IoLoop::kNever; }
  std::int64_t OnTimer(std::int64_t now) override {
    {
      std::lock_guard lock(log->mutex);
      log->calls.emplace_back(number, now - due);
    }
    if (onTimer)
      onTimer();
    return IoLoop::kNever;
  }
  int number;
  std::int64_t due;
  Log* log;
  std::function<void()> onTimer;
};

// The calls once count came (or 10 s passed) and 100 ms more, in which no other may come.
std::vector<std::pair<int, std::int64_t>> WaitForCalls(Log& log, std::size_t count) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    {
      std::lock_guard lock(log.mutex);
      if (log.calls.size() >= count || std::chrono::steady_clock::now() > until)
        break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::lock_guard lock(log.mutex);
  return log.calls;
}

} // namespace

TEST(DevsimIoLoop, ManyWaitingClientsAreCalledOnceEachInTheOrderOfTheirTimes) {
  IoLoop loop;
  Log log;
  const std::int64_t start = devsim::NowMs();
  std::vector<std::unique_ptr<TimerClient>> clients;
  // 1,000 links that wait long, and ten whose times come now, handed in out of order.
  for (int i = 0; i < 1000; ++i)
    clients.push_back(std::make_unique<TimerClient>(1000 + i, start + 3'600'000, &log));
  for (int i : {5, 2, 9, 0, 7, 3, 8, 1, 6, 4})
    clients.push_back(std::make_unique<TimerClient>(i, start + 100 + 40 * i, &log));
  for (auto& c : clients)
    loop.Watch(c.get(), -1, c->due);

  const auto calls = WaitForCalls(log, 10);
  ASSERT_EQ(calls.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(calls[size_t(i)].first, i);
    EXPECT_GE(calls[size_t(i)].second, 0) << "called before its time: " << i;
  }
  for (auto& c : clients)
    loop.Remove(c.get());
  EXPECT_EQ(loop.ClientCount(), 0);
}

TEST(DevsimIoLoop, ARemovedClientIsNotCalledAndARescheduledOneMoves) {
  // The setting up must end before the first time comes; on a machine too slow for that, again.
  for (int attempt = 0; attempt < 20; ++attempt) {
    IoLoop loop;
    Log log;
    const std::int64_t start = devsim::NowMs();
    TimerClient first(1, start + 50, &log);
    TimerClient removed(2, start + 80, &log);
    TimerClient moved(3, start + 60, &log);
    first.onTimer = [&] { loop.Remove(&removed); };
    loop.Watch(&first, -1, first.due);
    loop.Watch(&removed, -1, removed.due);
    loop.Watch(&moved, -1, moved.due);
    moved.due = start + 200;
    loop.Reschedule(&moved, moved.due);
    const bool inTime = devsim::NowMs() < first.due;

    const auto calls = WaitForCalls(log, 2);
    for (TimerClient* client : {&first, &removed, &moved})
      loop.Remove(client);
    if (!inTime)
      continue;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, 1);
    EXPECT_EQ(calls[1].first, 3);
    EXPECT_GE(calls[1].second, 0) << "at its new time";
    return;
  }
  FAIL() << "the machine never set three timers up within 50 ms";
}
