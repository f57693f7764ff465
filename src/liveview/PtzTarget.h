#pragma once
// What the PTZ pages steer: the channel of the selected preview window, its parent device and
// number; and the device configuration calls of those pages. The calls block on the network, so
// the pages post them (PostPtzCall) to the device's login thread, in order with its other calls,
// and take the answer back on the user-interface thread: a held device never holds a page.

#include "device/IDevice.h"
#include "liveview/CruiseBlocks.h"
#include "platform/ThreadHandoff.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class CDeviceBase;
class CIDevice;
class QTreeWidget;
class QWidget;

struct PTZ_TARGET {
  CDeviceBase* channel = nullptr;
  CIDevice* parent = nullptr;
  long number = 0;
  int Index() const { return int(number) - 1; }
  explicit operator bool() const { return parent != nullptr; }
};

// The selected window's channel with its parent; empty when the window shows nothing.
PTZ_TARGET SelectedPtzTarget();

// Runs work on the target's login thread and hands its answer to answer on the user-interface
// thread while page lives; nothing when the device dropped the call unrun (a log-out).
template <class T>
void PostPtzCall(QObject* page, const PTZ_TARGET& target, std::function<T()> work,
                 std::function<void(const T&)> answer = {}) {
  auto result = std::make_shared<T>();
  target.parent->RunDeviceCall(
      [work = std::move(work), result] {
        *result = work();
        return 1;
      },
      [guard = QPointer<QObject>(page), result, answer = std::move(answer)](int ran) {
        if (!ran || !answer)
          return;
        HandoffRelease(result.get());
        PostToUiThread([guard, result, answer] {
          HandoffAcquire(result.get());
          if (guard)
            answer(*result);
        });
      });
}

// Blocking device calls, for the worker. False or the SDK's result when the device has no login.
bool ReadCruiseInfo(const PTZ_TARGET& target, CRUISE_INFO* info);
int SendCruiseCommand(const PTZ_TARGET& target, int command, int path, int position = 0,
                      int preset = 0, int dwell = 0, int speed = 0);

// The lists of the PTZ pages: black text on greys that alternate, 180 on even rows and 160 on odd.
void StylePtzPageList(QTreeWidget* list);
