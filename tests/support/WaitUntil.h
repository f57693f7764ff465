#pragma once
// Runs the event loop until pred holds or timeoutMs (scaled to this run) passes; returns whether
// pred held.

#include "support/TestTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

// What a test grants a device, a thread or the whole program for the event it waits on, before
// scaling; the long one where a device first has to come up.
inline constexpr int kWaitMs = 20000;
inline constexpr int kLongWaitMs = 30000;

template <class Pred> bool WaitUntil(Pred pred, int timeoutMs = 5000) {
  const int limitMs = Scaled(timeoutMs);
  QElapsedTimer timer;
  timer.start();
  while (!pred()) {
    if (timer.elapsed() > limitMs)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

// A condition that work handed to another thread makes true a little later (gtest): waits for it.
#define EXPECT_SOON(cond) EXPECT_TRUE(WaitUntil([&] { return bool(cond); }, kWaitMs)) << #cond
