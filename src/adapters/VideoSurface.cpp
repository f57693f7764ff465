#include "adapters/VideoSurface.h"

#include <map>

namespace {
std::mutex g_surfacesMutex;
std::map<std::uintptr_t, std::shared_ptr<VideoSurface>> g_surfaces;
} // namespace

void VideoSurface::Present(const QImage& frame) {
  std::function<void()> update;
  {
    std::lock_guard lock(mutex_);
    frame_ = frame;
    ++count_;
    if (!updatePending_ && update_) {
      updatePending_ = true;
      update = update_;
    }
  }
  if (update)
    update();
}

QImage VideoSurface::TakeFrame() {
  std::lock_guard lock(mutex_);
  updatePending_ = false;
  return frame_;
}

QImage VideoSurface::LastFrame() const {
  std::lock_guard lock(mutex_);
  return frame_;
}

std::uint64_t VideoSurface::FrameCount() const {
  std::lock_guard lock(mutex_);
  return count_;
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
