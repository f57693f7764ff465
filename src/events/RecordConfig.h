#pragma once
// The recording block of the system configuration: the first block of the SystemConfig record,
// which the disk server keeps a copy of.
//
// A recording disk is a folder (a mount point or a folder the operator names). The disks keep
// their positions: an empty entry is no disk and may stand anywhere; every reader skips it.

#include <QString>

#include <array>

inline constexpr int kMaxRecordDisks = 64;

// Posted to the main window when the record stream type changed (wParam 0, lParam 0): it applies
// the stream mode and restarts the running local recordings.
inline constexpr unsigned WM_RECORD_MODE_CHANGED = 0x8B1;

struct RECORD_CONFIG {
  int SwitchTime = 30;     // minutes of one record file
  int ProcDiskFull = 0;    // 0 stop all recordings, 1 delete the oldest day
  int NormalRecSaved = 30; // days
  int AlarmRecSaved = 60;  // days
  std::array<QString, kMaxRecordDisks> Disk{};
  int ResSize = 2048; // reserved space in MB
  int Reserved1 = 0;
  int RecordStreamType = 0;
  int Reserved2 = 0;

  friend bool operator==(const RECORD_CONFIG&, const RECORD_CONFIG&) = default;
};
