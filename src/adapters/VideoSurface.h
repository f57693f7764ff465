#pragma once
// Where the adapters render a channel's pictures: the stand-in for a window handle that a preview
// window hands to StartLiveView. The window attaches a surface to its handle; the adapter thread
// presents each decoded frame, and the surface keeps only the newest and asks its window for one
// repaint at a time (the update callback runs on the presenting thread: post from it).

#include "platform/WinTypes.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class VideoSurface {
public:
  // Keeps the newest frame; calls the update callback unless an update is still pending.
  void Present(const QImage& frame);
  // The newest frame; clears the pending update, so the next Present asks again.
  QImage TakeFrame();
  QImage LastFrame() const;
  std::uint64_t FrameCount() const;
  void SetUpdateCallback(std::function<void()> callback);

  // The surface of a window handle; Find gives null when none is attached.
  static void Attach(HWND window, std::shared_ptr<VideoSurface> surface);
  static void Detach(HWND window);
  static std::shared_ptr<VideoSurface> Find(HWND window);

private:
  mutable std::mutex mutex_;
  QImage frame_;
  std::uint64_t count_ = 0;
  bool updatePending_ = false;
  std::function<void()> update_;
};
