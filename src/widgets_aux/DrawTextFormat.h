#pragma once
// The DrawText format flags that callers pass to the owner-drawn widgets, and what they mean as
// Qt text flags.

#include "platform/WinTypes.h"

inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;

// Vertical placement other than the top applies to single-line text only, as with DrawText.
int QtTextFlags(UINT format);
