/*
 * Gathers closures under a lock and posts one event for all that wait.
 */
#include "platform/UiBatch.h"

#include "platform/ThreadHandoff.h"

bool UiBatch::Add(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  waiting_.push_back(std::move(fn));
  if (posted_)
    return true;
  // Posting under the lock keeps Run from clearing posted_ before it is set below.
  if (!PostToUiThread([this] { Run(); })) {
    waiting_.clear();
    return false;
  }
  posted_ = true;
  return true;
}

std::uint64_t UiBatch::Batches() const {
  std::lock_guard lock(mutex_);
  return batches_;
}

void UiBatch::Run() {
  {
    std::lock_guard lock(mutex_);
    running_.swap(waiting_);
    posted_ = false;
    ++batches_;
  }
  // Run outside the lock, so a function may call Add; that starts the next batch.
  for (const auto& fn : running_)
    fn();
  running_.clear();
}
