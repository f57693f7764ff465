#pragma once
// The thread's last error, as the Windows calls that worker code is written with leave it.
//
// Values are errno numbers, so that a socket call's own error can be stored as it stands; the
// Windows names that code sets on purpose stand for their errno counterparts.

#include "platform/WinTypes.h"

#include <cerrno>

inline constexpr DWORD WSAETIMEDOUT = ETIMEDOUT;
inline constexpr DWORD ERROR_UNEXP_NET_ERR = EPROTO;

DWORD GetLastError();
void SetLastError(DWORD error);
