#pragma once
// What the live view reads of the system configuration and the services of the main frame that it
// calls. The main frame fills it when it builds its panels; tests set what they need. The numbers
// may be read on any thread (the draw callback reads the alarm settings); the hooks are set and
// called on the UI thread and may be empty.

#include <QByteArray>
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
  // Seconds between the pictures of a timed capture ("TimedCapture").
  std::atomic<int> TimedCapture{5};
  // Set by record all; cleared by a manual stop, by closing all windows and when a local
  // recording stops.
  std::atomic<int> RecordAllFlag{0};
  // The interface language (0 Chinese, 1 English, 2 Portuguese, 3 Russian): some layout keys of
  // the tool bar have language variants.
  std::atomic<int> LanguageIndex{1};

  // The window count to keep for the next start (the "PreviewWndSpliter" value of Systemcfg.xml).
  std::function<void(int count)> SaveSplitCount;
  // CMainFrame::SetLocalRecording: starts (1) or stops (0) the local recording of a channel.
  std::function<void(CDeviceBase* channel, int on)> SetLocalRecording;
  // Stops the local recording of a channel whose link is being lost, to go on by itself in a new
  // file once the channel plays again (none: the recording stops).
  std::function<void(CDeviceBase* channel)> SuspendLocalRecording;
  // Stops the local recording of a channel whose window closes, its file told stopped for that
  // (none: SetLocalRecording's stop).
  std::function<void(CDeviceBase* channel)> StopRecordingAtClose;
  // The main frame's report of a remote start (1) or stop (0) of recording on the channel of
  // GlobalID id: the file it closed (empty: none), the file asked for and the device's result.
  std::function<void(unsigned long id, int start, const QString& closed, const QString& file,
                     int result)>
      RemoteRecordingDone;
  // The main frame's remote configuration of the device whose channel a window shows (as F5).
  std::function<void(CDeviceBase* shown)> RemoteConfig;
  // The folders a remote command may write below: the snapshot folder and the recording disks.
  std::function<QStringList()> RemoteControlRoots;
  // The snapshot folder (the "Picture" setting as a local folder); empty: the program folder.
  std::function<QString()> PictureFolder;
  // Shows a snapshot in the main window's snapshot preview when the "ShowPicture" setting is on.
  std::function<void(const QString& file)> ShowSnapshot;
  // The address and port of the stream server of an id; false for an id the registry lacks.
  std::function<bool(unsigned id, QByteArray* address, int* port)> StreamServer;
  // Keeps the show-to-scale choice (0 or 1) in the configuration.
  std::function<void(int toScale)> SaveShowScale;
  // Keeps the title strips' choice (0 or 1) in the configuration.
  std::function<void(int show)> SaveShowCaption;
  // CMainFrame::ToggleFullScreen.
  std::function<void()> ToggleFullScreen;
  // Sets the application's preview mode (1 single previews, 2 view groups cycling); without it
  // only the trees' copy changes.
  std::function<void(int mode)> SetPreviewMode;
};

TLiveViewContext& LiveViewContext();
