#pragma once
// The state bits an owner-drawn control or menu item is drawn in.

#include "platform/WinTypes.h"

inline constexpr UINT ODS_SELECTED = 0x0001; // a pressed button, the highlighted menu item
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
