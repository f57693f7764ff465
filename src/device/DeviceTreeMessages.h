#pragma once
// The window messages that the device trees send or post to the video grid.

#include "platform/WinTypes.h"

// A camera node dropped on the grid: wParam the node's object (CDeviceBase*), lParam the index of
// the preview window under the drop point. The drag tree of the widgets and the title bar post the
// same number with other parameters to other receivers.
inline constexpr UINT WM_TREE_ITEM_DROP = 2026;

// Sent (not posted) to the grid: wParam the device or channel to open (CDeviceBase*), lParam the
// mode (kOpenVideo*).
inline constexpr UINT WM_OPEN_DEVICE_VIDEO = 2053;

// Modes of WM_OPEN_DEVICE_VIDEO: what happens to a channel that its device already plays, and
// whether a request opens one channel only.
inline constexpr int kOpenVideoCloseUpToSelected = 0; // close its windows up to the selected one
inline constexpr int kOpenVideoStopAtPlaying = 1;     // end the whole request there
inline constexpr int kOpenVideoCloseFirst = 2;        // close its first window
inline constexpr int kOpenVideoNextWindow = 128;      // one channel; repeated requests fill on
