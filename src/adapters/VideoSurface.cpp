#include "adapters/VideoSurface.h"

#include <map>

namespace {
std::mutex g_surfacesMutex;
std::map<std::uintptr_t, std::shared_ptr<VideoSurface>> g_surfaces;
} // namespace

void VideoSurface::Present(const QImage& frame, QSize source) {
  std::function<void()> update;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(frame);
    if (queue_.size() > kQueuedFrames) {
      queue_.pop_front();
      ++dropped_;
    }
    last_ = frame;
    lastSource_ = source.isEmpty() ? frame.size() : source;
    ++count_;
    if (!updatePending_ && update_) {
      updatePending_ = true;
      update = update_;
    }
  }
  if (update)
    update();
}

QImage VideoSurface::TakeFrame(bool* fresh) {
  std::function<void()> update;
  QImage frame;
  {
    std::lock_guard lock(mutex_);
    if (fresh)
      *fresh = !queue_.empty();
    if (!queue_.empty()) {
      shown_ = std::move(queue_.front());
      queue_.pop_front();
    }
    updatePending_ = !queue_.empty() && update_;
    if (updatePending_)
      update = update_;
    frame = shown_;
  }
  if (update)
    update();
  return frame;
}

QImage VideoSurface::LastFrame() const {
  std::lock_guard lock(mutex_);
  return last_;
}

QSize VideoSurface::LastSourceSize() const {
  std::lock_guard lock(mutex_);
  return lastSource_;
}

void VideoSurface::SetShownSize(QSize size, bool keepAspect) {
  std::lock_guard lock(mutex_);
  shownSize_ = size;
  keepAspect_ = keepAspect;
}

QSize VideoSurface::ShownSize() const {
  std::lock_guard lock(mutex_);
  return shownSize_;
}

bool VideoSurface::KeepsAspect() const {
  std::lock_guard lock(mutex_);
  return keepAspect_;
}

std::uint64_t VideoSurface::FrameCount() const {
  std::lock_guard lock(mutex_);
  return count_;
}

std::uint64_t VideoSurface::DroppedCount() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void VideoSurface::SetUpdateCallback(std::function<void()> callback) {
  std::lock_guard lock(mutex_);
  update_ = std::move(callback);
  updatePending_ = false;
}

void VideoSurface::Attach(HWND window, std::shared_ptr<VideoSurface> surface) {
  std::lock_guard lock(g_surfacesMutex);
  g_surfaces[window.value()] = std::move(surface);
}

void VideoSurface::Detach(HWND window) {
  std::lock_guard lock(g_surfacesMutex);
  g_surfaces.erase(window.value());
}

std::shared_ptr<VideoSurface> VideoSurface::Find(HWND window) {
  std::lock_guard lock(g_surfacesMutex);
  auto it = g_surfaces.find(window.value());
  return it == g_surfaces.end() ? nullptr : it->second;
}
