#pragma once
// The window messages of the live view.

#include "platform/WinTypes.h"

// To the main window from the split selector and the tool bars: wParam window count, lParam style.
inline constexpr UINT WM_SET_SPLIT_MODE = 2031;
// To the grid at start-up: reopen the channels shown at the last exit.
inline constexpr UINT WM_AUTO_PREVIEW = 2032;
// To the grid from a window's talk or sound button: wParam the window's flag, lParam its index.
inline constexpr UINT WM_TOGGLE_TALK = 2057;
inline constexpr UINT WM_TOGGLE_SOUND = 2058;
// To the main window when a preview connected: wParam the channel's GlobalID.
inline constexpr UINT WM_DEVICE_LINK_OK = 2074;
