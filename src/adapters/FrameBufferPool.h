#pragma once
// Pixel buffers for the decoded frames of one channel, reused: a frame's buffer goes back to the
// pool when the last image over it is gone, instead of back to the system (a picture of 400 KB
// or more would be unmapped and faulted in again for the next frame).
//
// Images are 32-bit RGB (QImage::Format_RGB32) of one size at a time; a new size retires the
// buffers of the old one. Safe from any thread; images may outlive the pool's owner.

#include <QImage>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class FrameBufferPool : public std::enable_shared_from_this<FrameBufferPool> {
public:
  // keep: the idle buffers held at most; more are freed as they come back.
  static std::shared_ptr<FrameBufferPool> Create(size_t keep = 8);

  // An image of the size over a pooled buffer (its pixels undefined); null for an empty size.
  QImage Acquire(QSize size);
  // Buffers allocated so far, and those idle now.
  std::uint64_t Allocated() const;
  size_t Idle() const;

private:
  explicit FrameBufferPool(size_t keep) : keep_(keep) {}
  struct Lease;
  static void Release(void* lease);
  void GiveBack(std::unique_ptr<uchar[]> buffer, QSize size);

  const size_t keep_;
  mutable std::mutex mutex_;
  QSize size_;
  std::vector<std::unique_ptr<uchar[]>> idle_;
  std::uint64_t allocated_ = 0;
};
