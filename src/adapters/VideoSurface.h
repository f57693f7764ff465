#pragma once
// Where the adapters render a channel's pictures: the stand-in for a window handle that a preview
// window hands to StartLiveView. The window attaches a surface to its handle; the adapter thread
// presents each decoded frame, and the surface asks its window for one repaint at a time (the
// update callback runs on the presenting thread, or in TakeFrame: post from it).
//
// Detach ends the callbacks: once it returns the callback is not called again, and a call under
// way has returned, so the window may go.
//
// Frames that arrive faster than the window paints wait in a short queue (kQueuedFrames, about
// 120 ms of 25 frames a second), so a burst of the network is shown whole; beyond it the oldest
// waiting frame is dropped, so the picture never falls further behind.

#include "platform/WinTypes.h"

#include <QImage>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class VideoSurface {
public:
  static constexpr size_t kQueuedFrames = 3;

  // Queues a frame, decoded from a picture of the source size (empty: the frame's own size);
  // calls the update callback unless an update is still pending.
  void Present(const QImage& frame, QSize source = {});
  // The next frame to show, oldest first; with none waiting, the frame shown last. Clears the
  // pending update, and asks for the next one at once when more frames wait. fresh, when given,
  // tells whether the frame came from the queue (is not the one shown last).
  QImage TakeFrame(bool* fresh = nullptr);
  // The frame presented last, and the size of the picture it was decoded from.
  QImage LastFrame() const;
  QSize LastSourceSize() const;
  // The size the window shows the frames at, in device pixels (empty: unknown), and whether it
  // keeps their aspect ratio: the adapters decode no larger than they must to cover it, and fit
  // the frames to it.
  void SetShownSize(QSize size, bool keepAspect = false);
  QSize ShownSize() const;
  bool KeepsAspect() const;
  // Frames presented, and those of them dropped unshown from a full queue.
  std::uint64_t FrameCount() const;
  std::uint64_t DroppedCount() const;
  // Waits for a call of the one it replaces that is under way.
  void SetUpdateCallback(std::function<void()> callback);

  // The surface of a window handle; Find gives null when none is attached.
  static void Attach(HWND window, std::shared_ptr<VideoSurface> surface);
  static void Detach(HWND window);
  static std::shared_ptr<VideoSurface> Find(HWND window);

private:
  void CallUpdate();

  std::mutex callMutex_;
  mutable std::mutex mutex_;
  std::deque<QImage> queue_;
  QImage shown_;
  QImage last_;
  QSize lastSource_;
  QSize shownSize_;
  bool keepAspect_ = false;
  std::uint64_t count_ = 0;
  std::uint64_t dropped_ = 0;
  bool updatePending_ = false;
  std::function<void()> update_;
};
