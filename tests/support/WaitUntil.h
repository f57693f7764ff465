#pragma once
// Runs the event loop until pred holds or timeoutMs passes; returns whether pred held.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

template <class Pred> bool WaitUntil(Pred pred, int timeoutMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!pred()) {
    if (timer.elapsed() > timeoutMs)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

// A condition that work handed to another thread makes true a little later (gtest): waits for it.
#define EXPECT_SOON(cond) EXPECT_TRUE(WaitUntil([&] { return bool(cond); }, 20000)) << #cond
