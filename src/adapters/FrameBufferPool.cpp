/*
 * Lends out pixel blocks as QImages and takes them back for reuse. Acquire moves an idle block of
 * the wanted size, or a new one, into a heap-allocated Lease; QImage hands that lease to Release
 * when its last copy goes, and GiveBack then shelves or frees the block. The lease also holds a
 * reference to the pool, so the mutex and the idle lists live as long as an image does. The lists
 * and both counters are touched under mutex_.
 */
#include "adapters/FrameBufferPool.h"

#include <algorithm>

struct FrameBufferPool::Lease {
  std::shared_ptr<FrameBufferPool> pool;
  std::unique_ptr<uchar[]> buffer;
  QSize size;
};

std::shared_ptr<FrameBufferPool> FrameBufferPool::Create(size_t keep, size_t sizes) {
  return std::shared_ptr<FrameBufferPool>(new FrameBufferPool(keep, std::max<size_t>(1, sizes)));
}

std::shared_ptr<FrameBufferPool> FrameBufferPool::Shared() {
  // Enough idle frames for the bursts of 36 windows; a few sizes for windows of other sizes
  // (a maximised window, a map's video window).
  static const std::shared_ptr<FrameBufferPool> pool = Create(32, 4);
  return pool;
}

FrameBufferPool::IdleBuffers& FrameBufferPool::IdleOf(QSize size) {
  auto it = std::find_if(idle_.begin(), idle_.end(), [&](const IdleBuffers& i) { return i.size == size; });
  if (it == idle_.end()) {
    // With sizes_ at 4, a fifth size drops the entry with the lowest use stamp and its idle
    // buffers. Blocks of that size still under images find no entry in GiveBack and are freed
    // there.
    if (idle_.size() >= sizes_)
      idle_.erase(std::min_element(idle_.begin(), idle_.end(),
                                   [](const IdleBuffers& a, const IdleBuffers& b) { return a.used < b.used; }));
    idle_.push_back(IdleBuffers{size, 0, {}});
    it = idle_.end() - 1;
  }
  return *it;
}

QImage FrameBufferPool::Acquire(QSize size) {
  if (size.isEmpty())
    return {};
  std::unique_ptr<uchar[]> buffer;
  {
    std::lock_guard lock(mutex_);
    IdleBuffers& idle = IdleOf(size);
    // Stamped under the same lock that may have added the entry with 0, so a new size is not the
    // next one retired.
    idle.used = ++uses_;
    if (!idle.buffers.empty()) {
      buffer = std::move(idle.buffers.back()); // the one given back last, most likely cached
      idle.buffers.pop_back();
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
  const auto it =
      std::find_if(idle_.begin(), idle_.end(), [&](const IdleBuffers& i) { return i.size == size; });
  // A block that is not moved into the list is freed with the parameter.
  if (it != idle_.end() && it->buffers.size() < keep_)
    it->buffers.push_back(std::move(buffer));
}

std::uint64_t FrameBufferPool::Allocated() const {
  std::lock_guard lock(mutex_);
  return allocated_;
}

size_t FrameBufferPool::Idle() const {
  std::lock_guard lock(mutex_);
  size_t idle = 0;
  for (const auto& i : idle_)
    idle += i.buffers.size();
  return idle;
}
