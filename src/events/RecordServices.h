#pragma once
// The recording, alarm-linkage and alarm-sound services the main frame starts and drives from its
// timers. So far they hold no recordings, schedules or linkage plans: each call
// it does nothing else yet.

#include "platform/WinTypes.h"

// Restarts the file of every running recording (day change or disk move).
void RestartAllRecordings();
// Restarts the file of every recording older than the configured file length.
void CheckRecordFileLength();
// Starts or stops local recording by the record schedules of the current moment.
void CheckRecordSchedules();
// Stops the alarm recordings whose duration has run out.
void StopExpiredAlarmRecords();

class ActionServer {
public:
  static ActionServer& Instance();
  // The target of the linkage thread's WM_ALARM_ACTION posts, stored before the start.
  void SetMainWindow(HWND window) { mainWindow_ = window; }
  HWND MainWindow() const { return mainWindow_; }
  // Starts the alarm-linkage service once; returns 1.
  int StartActionSrvr();
  bool IsStarted() const { return started_; }

private:
  HWND mainWindow_;
  bool started_ = false;
};

// Posted to the main window to silence the alarm sound.
inline constexpr UINT WM_STOP_ALARM_SOUND = 2059;

// Starts the alarm-sound service for the main frame once; returns 1.
int StartAlarmSoundThread(void* frame);
