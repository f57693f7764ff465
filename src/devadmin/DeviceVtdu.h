#pragma once
// Moving a device between transfer servers and restarting its open video. The device objects
// live in the device cache; the video windows belong to the live view, which registers the
// restart when it starts.

#include "platform/WinTypes.h"

#include <functional>

// The device of devId takes the server (0: direct); when that changed its id, its playing
// channels are restarted so that their video takes the new route. A device the cache does not
// know is left alone.
void ChangeDeviceVtdu(UINT devId, UINT vtduId);
// Restarts each playing channel of the device in its video window (stops it without one).
void RestartDeviceLiveViews(UINT devId);

using LiveViewRestarter = std::function<void(UINT devId)>;
// The restart the live view offers; returns the one it replaces. Without one nothing restarts.
LiveViewRestarter SetLiveViewRestarter(LiveViewRestarter restarter);
