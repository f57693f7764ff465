#pragma once
// Work for the UI thread from threads that produce it at a high rate (a repaint per video frame):
// what is added until the UI thread gets to it runs there together, at the cost of one wake-up
// and one posted event for the whole batch instead of one per item. A batch refers to its object:
// keep the object for the life of the process (a static).

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class UiBatch {
public:
  // Safe from any thread; fn runs on the UI thread, in the order added. False without an
  // application object (fn is then dropped).
  bool Add(std::function<void()> fn);
  // Batches run so far.
  std::uint64_t Batches() const;

private:
  void Run();

  mutable std::mutex mutex_;
  std::vector<std::function<void()>> waiting_;
  std::vector<std::function<void()>> running_; // the UI thread's, reused to spare allocations
  bool posted_ = false;
  std::uint64_t batches_ = 0;
};
