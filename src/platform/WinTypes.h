#pragma once
// The handful of Windows scalar types and constants that the system's code is written in.
// They are plain aliases with the widths the code expects; handles are typed (see WindowHandle).

#include <cstdint>

using UINT = unsigned int;
using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;
using BOOL = int;
using UINT_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = std::uint32_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
inline constexpr DWORD WAIT_ABANDONED = 0x00000080u;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDNO = 7;

// The window handle of a message target. Values are never reused within a process, so a handle
// kept after its window closed simply names nothing.
class HWND {
public:
  constexpr HWND() = default;
  constexpr HWND(std::nullptr_t) {}
  constexpr explicit HWND(std::uintptr_t value) : value_(value) {}
  constexpr std::uintptr_t value() const { return value_; }
  constexpr explicit operator bool() const { return value_ != 0; }
  friend constexpr bool operator==(HWND a, HWND b) = default;

private:
  std::uintptr_t value_ = 0;
};

inline constexpr COLORREF RGB(int r, int g, int b) {
  return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}
inline constexpr int GetRValue(COLORREF c) { return int(c & 0xFF); }
inline constexpr int GetGValue(COLORREF c) { return int((c >> 8) & 0xFF); }
inline constexpr int GetBValue(COLORREF c) { return int((c >> 16) & 0xFF); }
