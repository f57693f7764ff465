/*
 * Runs tasks on a fixed set of worker threads, keeping each strand's tasks in order and never two
 * at once. Post queues a task and hands the strand to the pool's ready queue unless scheduled_
 * says it is already there or running. A worker then runs one task through RunOne, which requeues
 * the strand while more wait.
 */
#include "adapters/DecodePool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>

DecodePool& DecodePool::Instance() {
  // Never destroyed: device objects may still close their strands while the process ends.
  static DecodePool* pool = new DecodePool(UsableCpus());
  return *pool;
}

int DecodePool::UsableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0)
    return std::max(1, int(std::thread::hardware_concurrency()));
  return std::max(1, CPU_COUNT(&set));
}

DecodePool::DecodePool(int threads) {
  for (int i = 0; i < std::max(1, threads); ++i)
    threads_.emplace_back([this] { Work(); });
}

DecodePool::~DecodePool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_)
    thread.join();
}

std::shared_ptr<DecodePool::Strand> DecodePool::NewStrand(size_t depth) {
  return std::make_shared<Strand>(*this, std::max<size_t>(1, depth));
}

void DecodePool::Schedule(std::shared_ptr<Strand> strand) {
  {
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(strand));
  }
  wake_.notify_one();
}

void DecodePool::Work() {
  pthread_setname_np(pthread_self(), "vz-decode");
  for (;;) {
    std::shared_ptr<Strand> strand;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
      // Stopping wins over waiting work: strands still in the queue are not run.
      if (stopping_)
        return;
      strand = std::move(ready_.front());
      ready_.pop_front();
    }
    strand->RunOne();
  }
}

void DecodePool::Strand::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (closed_)
      return;
    tasks_.push_back(std::move(task));
    // The oldest waiting task gives way: at depth 2 with A and B waiting, posting C leaves B and
    // C.
    if (tasks_.size() > depth_) {
      tasks_.pop_front();
      ++dropped_;
    }
    if (scheduled_)
      return;
    scheduled_ = true;
  }
  pool_.Schedule(shared_from_this());
}

void DecodePool::Strand::RunOne() {
  std::function<void()> task;
  {
    std::lock_guard lock(mutex_);
    if (closed_ || tasks_.empty()) {
      scheduled_ = false;
      return;
    }
    task = std::move(tasks_.front());
    tasks_.pop_front();
    running_ = std::this_thread::get_id();
  }
  // Runs unlocked, so the task may post to its own strand; scheduled_ is still set, and the check
  // below picks the new task up.
  task();
  bool more;
  {
    std::lock_guard lock(mutex_);
    running_ = {};
    more = !closed_ && !tasks_.empty();
    scheduled_ = more;
  }
  idle_.notify_all();
  if (more) // behind the other channels' work, so that one busy channel starves none
    pool_.Schedule(shared_from_this());
}

void DecodePool::Strand::Close() {
  std::unique_lock lock(mutex_);
  closed_ = true;
  tasks_.clear();
  // Waits out a task running on another thread; a task that closes its own strand would wait for
  // itself forever.
  if (running_ != std::this_thread::get_id())
    idle_.wait(lock, [this] { return running_ == std::thread::id(); });
}

std::uint64_t DecodePool::Strand::Dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}
