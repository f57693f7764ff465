/*
 * Keeps one error number per thread, 0 until that thread sets one.
 */
#include "platform/LastError.h"

namespace {
thread_local DWORD lastError = 0;
}

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD error) { lastError = error; }
