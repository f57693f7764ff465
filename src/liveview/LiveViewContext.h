#pragma once
// What the live view reads of the system configuration and the services of the main frame that it
// calls. The main frame fills it when it builds its panels; tests set what they need. The numbers
// may be read on any thread (the draw callback reads the alarm settings); the hooks are set and
// called on the UI thread and may be empty.

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class CDeviceBase;

class TLiveViewContext {
public:
  std::atomic<int> PreviewWndSpliter{4};
  std::atomic<int> PreWndSpType{0};
  std::atomic<int> PreviewWndSave{0};
  std::atomic<int> DefaultOpenVideo{0};
  std::atomic<int> ShowCaption{1};
  std::atomic<int> ShowScale{0};
  std::atomic<int> ShowAlarmStatus{1};
  std::atomic<int> ClearAlarmStatusTime{5};
  std::atomic<int> SwitchTime{30}; // minutes of one record file

  // The window count to keep for the next start (the "PreviewWndSpliter" value of Systemcfg.xml).
  std::function<void(int count)> SaveSplitCount;
  // CMainFrame::SetLocalRecording: starts (1) or stops (0) the local recording of a channel.
  std::function<void(CDeviceBase* channel, int on)> SetLocalRecording;
  // The main frame's remote configuration of the device whose channel a window shows (as F5).
  std::function<void(CDeviceBase* shown)> RemoteConfig;
  // The folders a remote command may write below: the snapshot folder and the recording disks.
  std::function<QStringList()> RemoteControlRoots;
};

TLiveViewContext& LiveViewContext();
