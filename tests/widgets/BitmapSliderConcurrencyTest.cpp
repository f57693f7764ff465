/*
 * Checks that positions set from a worker thread are merely queued, and that the slider ends on
 * the last one once its own thread handles posted events.
 */
#include "widgets/BitmapSlider.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <thread>

TEST(BitmapSliderThreads, APositionSetOnAWorkerIsTakenOnTheSlidersThread) {
  CBitmapSlider slider;
  slider.SetRange(0, 255);
  std::thread reader([&] {
    for (int value = 1; value <= 200; ++value)
      slider.SetPos(value);
  });
  reader.join();
  EXPECT_EQ(slider.GetPos(), 0) << "nothing changes behind the widget's back";
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(slider.GetPos(), 200) << "the last value wins";
}
