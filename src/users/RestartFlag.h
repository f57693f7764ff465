#pragma once
// The restart flag: set by the password change and the language change before they close the
// main window to start the program anew; the main frame's close then asks nothing.

#include <atomic>

inline std::atomic<int> g_nRestartFlag{0};
