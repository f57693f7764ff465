#include "platform/TaskPool.h"

#include "platform/Thread.h"

#include <algorithm>

TaskPool::TaskPool(const QByteArray& name, int threads, std::size_t stackBytes) {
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
  changed_.notify_all();
  threads_.clear(); // joins
}

void TaskPool::Submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  changed_.notify_one();
}

void TaskPool::Run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
      if (stop_)
        return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}
