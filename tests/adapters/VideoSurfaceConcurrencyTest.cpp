// A window that detaches its surface may go at once: an adapter thread presenting to the surface
// it found before never calls back into the window afterwards.
#include "adapters/VideoSurface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(VideoSurfaceConcurrency, NoCallbackRunsOnceTheWindowHasDetached) {
  const HWND window = HWND(std::uintptr_t(0x5eed));
  for (int round = 0; round < 20; ++round) {
    auto surface = std::make_shared<VideoSurface>();
    std::atomic<bool> detached{false};
    std::atomic<int> calls{0}, late{0};
    surface->SetUpdateCallback([&] {
      ++calls;
      // A call that takes its time, as a post to a busy window may: the window must not go
      // before it has returned.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (detached)
        ++late;
    });
    VideoSurface::Attach(window, surface);
    std::atomic<bool> stop{false};
    std::thread adapter([&, found = VideoSurface::Find(window)] {
      QImage frame(4, 4, QImage::Format_RGB32);
      while (!stop) {
        found->Present(frame);
        found->TakeFrame(); // the window's paint, so that every frame asks again
      }
    });
    while (calls == 0)
      std::this_thread::yield();
    VideoSurface::Detach(window);
    detached = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    adapter.join();
    EXPECT_EQ(late, 0) << "round " << round;
    EXPECT_EQ(VideoSurface::Find(window), nullptr);
  }
}

} // namespace
