#pragma once
// Runs the request handler on threads of its own, so that handler work (password checks, database
// queries) never holds the threads that accept connections and move bytes. The queue is bounded: a
// request it has no room for is refused at once, and its caller answers that the service is busy,
// rather than letting it wait without end.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

class TaskPool;

class HttpHandlerPool {
public:
  HttpHandlerPool(int threads, std::size_t capacity);
  ~HttpHandlerPool();
  HttpHandlerPool(const HttpHandlerPool&) = delete;
  HttpHandlerPool& operator=(const HttpHandlerPool&) = delete;

  // Queues the job; false when there is no room or the pool stops (the job then never runs). A
  // queued job either runs or, when the pool stops first, is dropped.
  bool Post(std::function<void()> run, std::function<void()> drop);
  // Lets the running jobs finish, drops the queued ones and takes no more.
  void Stop();

private:
  class Job;

  const std::size_t capacity_;
  std::mutex mutex_;
  std::size_t waiting_ = 0;
  bool stopping_ = false;
  std::unique_ptr<TaskPool> pool_;
};
