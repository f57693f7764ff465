#pragma once
// A fixed set of program threads that run submitted tasks in submission order, for work of many
// objects that needs no thread of its own per object. Tasks must not wait on each other.

#include <QByteArray>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <semaphore.h>

class ProgramThread;

class TaskPool {
public:
  TaskPool(const QByteArray& name, int threads, std::size_t stackBytes = 0);
  // Drops what is still queued and joins the threads after their running task.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void Submit(std::function<void()> task);
  int ThreadCount() const { return int(threads_.size()); }

private:
  void Run();

  std::mutex mutex_;
  sem_t ready_; // one post a task, and one a thread at the stop
  std::deque<std::function<void()>> tasks_;
  bool stop_ = false;
  std::vector<std::unique_ptr<ProgramThread>> threads_;
};
