#include "platform/TaskPool.h"

#include "platform/Thread.h"

#include <algorithm>
#include <cerrno>

TaskPool::TaskPool(const QByteArray& name, int threads, std::size_t stackBytes) {
  sem_init(&ready_, 0, 0);
  for (int i = 0; i < std::max(1, threads); ++i) {
    auto thread = std::make_unique<ProgramThread>();
    if (thread->Start(name, stackBytes, [this] { Run(); }))
      threads_.push_back(std::move(thread));
  }
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    tasks_.clear();
  }
  for (std::size_t i = 0; i < threads_.size(); ++i)
    sem_post(&ready_);
  threads_.clear(); // joins
  sem_destroy(&ready_);
}

// A condition variable's signal can wait until a woken thread has run, so a pool whose threads get
// no CPU would hold up the submitter; a semaphore's post never waits.
void TaskPool::Submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  sem_post(&ready_);
}

void TaskPool::Run() {
  for (;;) {
    while (sem_wait(&ready_) != 0 && errno == EINTR) {
    }
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (stop_)
        return;
      if (tasks_.empty())
        continue;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}
