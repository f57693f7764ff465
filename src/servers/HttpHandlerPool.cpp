#include "servers/HttpHandlerPool.h"

#include "platform/TaskPool.h"

// Dropped when it goes without having run, however the pool lets it go.
class HttpHandlerPool::Job {
public:
  Job(std::function<void()> run, std::function<void()> drop)
      : run_(std::move(run)), drop_(std::move(drop)) {}
  ~Job() {
    if (drop_)
      drop_();
  }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  void Run() {
    drop_ = nullptr;
    run_();
  }

private:
  std::function<void()> run_;
  std::function<void()> drop_;
};

HttpHandlerPool::HttpHandlerPool(int threads, std::size_t capacity)
    : capacity_(capacity), pool_(std::make_unique<TaskPool>("http-handler", threads)) {}

HttpHandlerPool::~HttpHandlerPool() { Stop(); }

bool HttpHandlerPool::Post(std::function<void()> run, std::function<void()> drop) {
  std::lock_guard lock(mutex_);
  if (stopping_ || waiting_ >= capacity_)
    return false;
  ++waiting_;
  pool_->Submit([this, job = std::make_shared<Job>(std::move(run), std::move(drop))] {
    {
      std::lock_guard lock(mutex_);
      --waiting_;
    }
    job->Run();
  });
  return true;
}

void HttpHandlerPool::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  pool_.reset(); // joins after the running jobs; the queued ones go unrun
}
