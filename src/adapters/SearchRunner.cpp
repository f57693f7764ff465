/*
 * Runs device searches on threads of their own, one for each SearchRunner, while KeyedSearches
 * keeps a runner for each user value. Starting and stopping both raise stop_ and join the thread,
 * whose loop checks the flag after each answer and between rounds. A call from inside a callback
 * runs on the search thread itself and must not join it, so runner_ and t_callbackUser record
 * where such calls come from.
 */
#include "adapters/SearchRunner.h"

#include "adapters/DevsimDevice.h"
#include "platform/Thread.h"

#include <vector>

bool SearchRunner::Start(const devsim::SearchProbe& probe, int windowMs, int repeatMs, Sink sink) {
  // Tested before the lock: another thread may hold the mutex while it joins this one, and both
  // would wait forever.
  if (runner_ == std::this_thread::get_id())
    return false;
  std::lock_guard lock(mutex_);
  stop_ = true;
  if (thread_.joinable())
    thread_.join();
  // Lowered only after the join, or the old search could miss its stop and go on.
  stop_ = false;
  thread_ = StartProgramThread("search", [this, probe, windowMs, repeatMs, sink = std::move(sink)] {
    Run(probe, windowMs, repeatMs, sink);
  });
  return true;
}

void SearchRunner::Stop() {
  stop_ = true;
  if (runner_ == std::this_thread::get_id())
    return; // asked by a callback: the loop ends when it returns
  std::lock_guard lock(mutex_);
  if (thread_.joinable())
    thread_.join();
}

void SearchRunner::Run(devsim::SearchProbe probe, int windowMs, int repeatMs, Sink sink) {
  runner_ = std::this_thread::get_id();
  do {
    // With repeatMs set, each round lasts repeatMs and windowMs is not used: 3000 and 1000 give
    // rounds of 1000 ms until stopped.
    DevsimDevice::Search(
        probe, repeatMs > 0 ? repeatMs : windowMs,
        [&](const devsim::SearchAnswer& answer) {
          sink(answer);
          return !stop_;
        },
        &stop_);
  } while (repeatMs > 0 && !stop_);
  runner_ = std::thread::id();
}

namespace {

// Set while a search callback runs on its thread, to the user value of that search.
thread_local const void* t_callbackUser = nullptr;

} // namespace

bool KeyedSearches::Start(const void* user, const devsim::SearchProbe& probe, int windowMs,
                          int repeatMs, SearchRunner::Sink sink) {
  std::shared_ptr<SearchRunner> runner;
  {
    std::lock_guard lock(mutex_);
    std::shared_ptr<SearchRunner>& slot = runners_[user];
    if (!slot)
      slot = std::make_shared<SearchRunner>();
    runner = slot;
  }
  // Outside the map's lock, since starting over waits for the old search, whose callback may be
  // calling Stop and need that lock. The shared pointer keeps the runner alive meanwhile.
  return runner->Start(probe, windowMs, repeatMs,
                       [user, sink = std::move(sink)](const devsim::SearchAnswer& answer) {
                         t_callbackUser = user;
                         sink(answer);
                         t_callbackUser = nullptr;
                       });
}

void KeyedSearches::Stop(const void* user) {
  std::vector<std::shared_ptr<SearchRunner>> stopped;
  {
    std::lock_guard lock(mutex_);
    for (auto it = runners_.begin(); it != runners_.end();) {
      if (user && it->first != user) {
        ++it;
        continue;
      }
      // This copy keeps a runner erased from the map alive until its thread has been joined below.
      stopped.push_back(it->second);
      // A search stopped from its own callback keeps its runner until it has ended.
      it = t_callbackUser && t_callbackUser == it->first ? std::next(it) : runners_.erase(it);
    }
  }
  for (const auto& runner : stopped)
    runner->Stop();
}
