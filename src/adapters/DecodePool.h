#pragma once
// The threads that decode the video of every device: as many as the CPUs the process may run
// on, shared by all channels. Each channel posts to a strand of its own: a strand's tasks run one
// at a time in the order posted; when more than its depth wait (its decoding fell behind), the
// oldest waiting task is dropped and counted, so the picture never falls further behind.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class DecodePool {
public:
  class Strand;

  // The process's pool, started at its first use with one thread per CPU it may use then.
  static DecodePool& Instance();
  // The CPUs this process may run on (its affinity), at least 1.
  static int UsableCpus();

  explicit DecodePool(int threads);
  ~DecodePool(); // strands must be closed first
  DecodePool(const DecodePool&) = delete;
  DecodePool& operator=(const DecodePool&) = delete;

  std::shared_ptr<Strand> NewStrand(size_t depth);
  int ThreadCount() const { return int(threads_.size()); }

private:
  void Schedule(std::shared_ptr<Strand> strand);
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Strand>> ready_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

class DecodePool::Strand : public std::enable_shared_from_this<Strand> {
public:
  Strand(DecodePool& pool, size_t depth) : pool_(pool), depth_(depth) {}
  // Queues a task; ignored once the strand is closed.
  void Post(std::function<void()> task);
  // Drops the waiting tasks and waits for a running one to end (unless called from it); later
  // posts are ignored.
  void Close();
  // Tasks dropped because more than the depth waited.
  std::uint64_t Dropped() const;

private:
  friend class DecodePool;
  void RunOne();

  DecodePool& pool_;
  const size_t depth_;
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> tasks_;
  bool scheduled_ = false;
  bool closed_ = false;
  std::thread::id running_;
  std::uint64_t dropped_ = 0;
};
