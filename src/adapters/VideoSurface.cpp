/*
 * Hands video frames from the threads that present them to the window that draws them, and keeps
 * the process-wide table from windows to surfaces. Present queues a frame and requests an update
 * through the callback; TakeFrame takes the oldest frame and requests another update while more
 * are waiting. mutex_ guards the frames and settings, and callMutex_ is held while the callback
 * runs. Where both are needed, callMutex_ is taken first.
 */
#include "adapters/VideoSurface.h"

#include <map>

namespace {
std::mutex g_surfacesMutex;
std::map<std::uintptr_t, std::shared_ptr<VideoSurface>> g_surfaces;
} // namespace

void VideoSurface::Present(const QImage& frame, QSize source) {
  bool update = false;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(frame);
    // A full queue loses its oldest frame, so a slow window falls behind by a limited number of
    // frames. count_ includes the frames dropped.
    if (queue_.size() > kQueuedFrames) {
      queue_.pop_front();
      ++dropped_;
    }
    last_ = frame;
    lastSource_ = source.isEmpty() ? frame.size() : source;
    ++count_;
    // One request stands until TakeFrame answers it, so a burst of frames does not call the window
    // once for each.
    if (!updatePending_ && update_) {
      updatePending_ = true;
      update = true;
    }
  }
  if (update)
    CallUpdate();
}

void VideoSurface::CallUpdate() {
  // Held while the callback runs: a window that replaces or ends it waits for a call under way,
  // since the callback may reach the window.
  std::lock_guard calling(callMutex_);
  // Copied so that mutex_ is free while the callback runs and frames can still be presented.
  std::function<void()> update;
  {
    std::lock_guard lock(mutex_);
    update = update_;
  }
  if (update)
    update();
}

QImage VideoSurface::TakeFrame(bool* fresh) {
  bool update = false;
  QImage frame;
  {
    std::lock_guard lock(mutex_);
    if (fresh)
      *fresh = !queue_.empty();
    if (!queue_.empty()) {
      // shown_ stays after the queue runs empty, so a repaint without a new frame gets the same
      // picture again, with fresh set to false.
      shown_ = std::move(queue_.front());
      queue_.pop_front();
    }
    // With a callback set, three queued frames lead to two more requests: after the first take two
    // are left, after the second one, after the third none.
    updatePending_ = !queue_.empty() && update_;
    update = updatePending_;
    frame = shown_;
  }
  if (update)
    CallUpdate();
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
  // Waits for a callback under way, so once this returns the old callback is neither running nor
  // called again.
  std::lock_guard calling(callMutex_);
  std::lock_guard lock(mutex_);
  update_ = std::move(callback);
  // A request made to the old callback may never be answered; left standing, it would keep Present
  // from asking the new one.
  updatePending_ = false;
}

void VideoSurface::Attach(HWND window, std::shared_ptr<VideoSurface> surface) {
  std::lock_guard lock(g_surfacesMutex);
  g_surfaces[window.value()] = std::move(surface);
}

void VideoSurface::Detach(HWND window) {
  std::shared_ptr<VideoSurface> surface;
  {
    std::lock_guard lock(g_surfacesMutex);
    auto it = g_surfaces.find(window.value());
    if (it == g_surfaces.end())
      return;
    // Taken out first and its callback ended after the table is unlocked, since that can wait for
    // a running callback and other windows need the table meanwhile.
    surface = std::move(it->second);
    g_surfaces.erase(it);
  }
  // An adapter thread that found the surface before may still present to it.
  surface->SetUpdateCallback(nullptr);
}

// The shared pointer returned keeps the surface alive for its user even if the window is detached
// meanwhile.
std::shared_ptr<VideoSurface> VideoSurface::Find(HWND window) {
  std::lock_guard lock(g_surfacesMutex);
  auto it = g_surfaces.find(window.value());
  return it == g_surfaces.end() ? nullptr : it->second;
}
