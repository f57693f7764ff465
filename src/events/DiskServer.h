#pragma once
// TDiskServer: the one disk server of the process. So far it holds what the system configuration
// hands it: its copy of the recording block, and the current recording disk chosen from it.
//
// The copy is guarded by the options lock; the current disk is read by other threads.

#include "events/RecordConfig.h"
#include "platform/WinTypes.h"

#include <QString>

#include <mutex>

inline constexpr unsigned WM_DISK_RESTART_RECORD = 2050;

class TDiskServer {
public:
  static TDiskServer& Instance();

  // Takes a copy of the block. changed 0 (after loading the configuration): the current disk is
  // chosen from the block. changed 1 (after saving it): the current disk stays when it is still
  // listed and the reserved space is the same; otherwise it is chosen again, and a different one
  // posts WM_DISK_RESTART_RECORD to the main window.
  void OnRecordOptionsChanged(const RECORD_CONFIG& block, int changed);

  // The record folder of a device on the current disk: the disk, the root of the kind (1 normal,
  // 2 alarm recordings) and the device name; empty when the disk has no room beyond the reserve.
  // Host name and port are not used.
  QString AllocRecordPath(const QString& name, const QString& host, long port, int kind);

  RECORD_CONFIG GetRecordOptions() const;
  QString GetCurrentDisk() const;
  // The target of the disk server's messages, stored by the main frame before the start.
  void SetMainWindow(HWND window);
  // Starts the disk service once; the disk check is not part of this build yet. Returns 1.
  int StartDiskSrvr();
  bool IsStarted() const { return started_; }

private:
  QString ChooseRecordDisk() const; // under the options lock

  mutable std::mutex optionsMutex_;
  RECORD_CONFIG options_;
  QString currentDisk_;
  HWND mainWindow_;
  bool started_ = false;
};
