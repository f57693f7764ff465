#include "adapters/SearchRunner.h"

#include "adapters/DevsimDevice.h"
#include "platform/Thread.h"

bool SearchRunner::Start(const devsim::SearchProbe& probe, int windowMs, int repeatMs, Sink sink) {
  if (runner_ == std::this_thread::get_id())
    return false;
  std::lock_guard lock(mutex_);
  stop_ = true;
  if (thread_.joinable())
    thread_.join();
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
