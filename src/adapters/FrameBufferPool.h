#pragma once
// Pixel buffers for the decoded frames of one channel, reused: a frame's buffer goes back to the
// pool when the last image over it is gone, instead of back to the system (a picture of 400 KB
// or more would be unmapped and faulted in again for the next frame).
//
// Images are 32-bit RGB (QImage::Format_RGB32) of a few sizes at a time; a size beyond them
// retires the buffers of the size used least recently. Safe from any thread; images may outlive
// the pool's owner.

#include <QImage>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class FrameBufferPool : public std::enable_shared_from_this<FrameBufferPool> {
public:
  // keep: the idle buffers held at most of each size; more are freed as they come back.
  static std::shared_ptr<FrameBufferPool> Create(size_t keep = 8, size_t sizes = 1);
  // The pool that all channels' frames share: the buffer a window has just given back is the
  // next one written, while it is still in a cache, rather than one of its own channel's that
  // the other channels' frames have long pushed out.
  static std::shared_ptr<FrameBufferPool> Shared();

  // An image of the size over a pooled buffer (its pixels undefined); null for an empty size.
  QImage Acquire(QSize size);
  // Buffers allocated so far, and those idle now.
  std::uint64_t Allocated() const;
  size_t Idle() const;

private:
  FrameBufferPool(size_t keep, size_t sizes) : keep_(keep), sizes_(sizes) {}
  struct Lease;
  struct IdleBuffers {
    QSize size;
    std::uint64_t used = 0; // the use counter at its last acquisition
    std::vector<std::unique_ptr<uchar[]>> buffers;
  };
  static void Release(void* lease);
  void GiveBack(std::unique_ptr<uchar[]> buffer, QSize size);
  // Under mutex_: the idle buffers of a size, made when new (retiring the least used size).
  IdleBuffers& IdleOf(QSize size);

  const size_t keep_;
  const size_t sizes_;
  mutable std::mutex mutex_;
  std::vector<IdleBuffers> idle_;
  std::uint64_t uses_ = 0;
  std::uint64_t allocated_ = 0;
};
