#pragma once
// The window messages that the core widgets send or post to their parent windows.

#include "device/DeviceTreeMessages.h"
#include "platform/WinTypes.h"

// Bitmap slider: wParam the slider's control id, lParam the position.
inline constexpr UINT WM_BITMAPSLIDER_MOVING = 10449;
inline constexpr UINT WM_BITMAPSLIDER_MOVED = 10450;

// Check-box lists: wParam the list's control id, lParam TRUE when every row is checked.
inline constexpr UINT WM_LIST_CHECKALL_STATE = 1324;

// Drag tree: WM_TREE_ITEM_DROP (DeviceTreeMessages.h) with wParam the dragged item's drop handle
// (TDragTreeCtrl::DroppedItem) and lParam -1.

// Map pin cells (the colour picker's cells): wParam the cell's control id, lParam 0.
inline constexpr UINT WM_MAPPIN_ICON_CLICKED = 2035;

// Autocomplete edit: wParam kAcEditTextChanged or kAcEditEntryTaken, lParam the control id.
inline constexpr UINT WM_ACEDIT_NOTIFY = 2224;
inline constexpr WPARAM kAcEditEntryTaken = 0x100;
inline constexpr WPARAM kAcEditTextChanged = 0x400;
