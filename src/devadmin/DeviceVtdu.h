#pragma once
// Moving a device between transfer servers and restarting its open video. The device objects
// live in the device cache; the restart reopens the device's playing channels in their windows
// through the device tree.

#include "platform/WinTypes.h"

#include <functional>

// The device of devId takes the server (0: direct); when that changed its id, its playing
// channels are restarted so that their video takes the new route. A device the cache does not
// know is left alone.
void ChangeDeviceVtdu(UINT devId, UINT vtduId);
// Restarts each playing channel of the device in its video window (stops it without one).
void RestartDeviceLiveViews(UINT devId);

using LiveViewRestarter = std::function<void(UINT devId)>;
// Replaces the restart (tests watch it); returns the one it replaces. Without one nothing restarts.
LiveViewRestarter SetLiveViewRestarter(LiveViewRestarter restarter);
