#pragma once
// What the PTZ pages steer: the channel of the selected preview window, its parent device and
// number; and the device configuration calls of those pages. The calls block on the network, so
// the pages run them through RunPtzCall: on a worker, behind a busy note, with a deadline.

#include "liveview/CruiseBlocks.h"
#include "widgets/BusyWork.h"

#include <functional>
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

inline constexpr int kPtzCallDeadlineMs = 8000;

template <class T> std::optional<T> RunPtzCall(QWidget* parent, std::function<T()> work) {
  return RunWithBusyNote<T>(parent, kPtzCallDeadlineMs, std::move(work));
}

// Blocking device calls, for the worker. False or the SDK's result when the device has no login.
bool ReadCruiseInfo(const PTZ_TARGET& target, CRUISE_INFO* info);
int SendCruiseCommand(const PTZ_TARGET& target, int command, int path, int position = 0,
                      int preset = 0, int dwell = 0, int speed = 0);

// The lists of the PTZ pages: black text on greys that alternate, 180 on even rows and 160 on odd.
void StylePtzPageList(QTreeWidget* list);
