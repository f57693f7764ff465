#pragma once
// The restart flag: set by the password change and the language change before they close the
// main window to start the program anew; the main frame's close then asks nothing and starts the
// new program once the exit entry is stored.

#include <atomic>
#include <functional>

inline std::atomic<int> g_nRestartFlag{0};
// Set with the flag by a change that wants the program started again once this one has ended.
inline std::atomic<bool> g_bStartAgainAtExit{false};

// How the running program closes for a restart; the main frame sets it.
inline std::function<void()> g_closeForRestart;

// Sets the flag and closes the program through the main frame (nothing without one).
inline void RequestProgramRestart() {
  g_nRestartFlag = 1;
  g_bStartAgainAtExit = true;
  if (g_closeForRestart)
    g_closeForRestart();
}
