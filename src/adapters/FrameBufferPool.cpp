#include "adapters/FrameBufferPool.h"

struct FrameBufferPool::Lease {
  std::shared_ptr<FrameBufferPool> pool;
  std::unique_ptr<uchar[]> buffer;
  QSize size;
};

std::shared_ptr<FrameBufferPool> FrameBufferPool::Create(size_t keep) {
  return std::shared_ptr<FrameBufferPool>(new FrameBufferPool(keep));
}

QImage FrameBufferPool::Acquire(QSize size) {
  if (size.isEmpty())
    return {};
  std::unique_ptr<uchar[]> buffer;
  {
    std::lock_guard lock(mutex_);
    if (size != size_) {
      idle_.clear();
      size_ = size;
    }
    if (!idle_.empty()) {
      buffer = std::move(idle_.back());
      idle_.pop_back();
    } else {
      ++allocated_;
    }
  }
  const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
  if (!buffer)
    buffer.reset(new uchar[size_t(bytesPerLine) * size_t(size.height())]);
  uchar* pixels = buffer.get();
  auto* lease = new Lease{shared_from_this(), std::move(buffer), size};
  return QImage(pixels, size.width(), size.height(), bytesPerLine, QImage::Format_RGB32,
                &FrameBufferPool::Release, lease);
}

void FrameBufferPool::Release(void* lease) {
  std::unique_ptr<Lease> held(static_cast<Lease*>(lease));
  held->pool->GiveBack(std::move(held->buffer), held->size);
}

void FrameBufferPool::GiveBack(std::unique_ptr<uchar[]> buffer, QSize size) {
  std::lock_guard lock(mutex_);
  if (size == size_ && idle_.size() < keep_)
    idle_.push_back(std::move(buffer));
}

std::uint64_t FrameBufferPool::Allocated() const {
  std::lock_guard lock(mutex_);
  return allocated_;
}

size_t FrameBufferPool::Idle() const {
  std::lock_guard lock(mutex_);
  return idle_.size();
}
