// A reader thread reads the hide areas under their lock while the user drags, selects, deletes
// and clears them on the user-interface thread: it never sees a half-written record.
#include "OverlayTestSupport.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(OverlayConcurrency, AReaderSeesOnlyWholeAreas) {
  QWidget window;
  window.resize(400, 300);
  auto* overlay = new COverlayStatic(&window);
  overlay->setGeometry(window.rect());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  std::atomic<bool> stop{false};
  std::atomic<int> reads{0}, torn{0};
  std::thread reader([&] {
    while (!stop.load()) {
      for (const HIDEAREA& a : ReadAreas(*overlay)) {
        // Each drag below is a square whose side and corner depend on one number.
        if (a.inUse && (a.right - a.left != a.bottom - a.top || a.left != a.top))
          torn.fetch_add(1);
      }
      reads.fetch_add(1);
    }
  });

  // On a busy machine the reader may not run at once: the drags start once it reads.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (reads.load() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  for (int round = 0; round < 60 || (reads.load() < 20 && round < 5000); ++round) {
    const int k = 5 + round % 40;
    Drag(overlay, {k, k}, {k + 3 * k, k + 3 * k});
    QTest::mouseClick(overlay, Qt::LeftButton, {}, {k + 1, k + 1});
    if (round % 5 == 4)
      overlay->DeleteSelectedAreas();
    if (round % 17 == 16) {
      EXPECT_EQ(overlay->ClearAreas(), 1);
    }
  }
  stop = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GE(reads.load(), 20);
}

} // namespace
