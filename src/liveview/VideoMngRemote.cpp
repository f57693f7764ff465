// The video grid's side of the UDP remote control: the listener's start and the commands.
#include "liveview/VideoMngDlg.h"

#include "device/DeviceIndex.h"
#include "device/IDevice.h"
#include "foundation/DebugTrace.h"
#include "liveview/LiveViewContext.h"

int CVideoMngDlg::StartRemoteControl() {
  const int started = m_remote.Start(
      ReadRemoteControlSettings(), this,
      [] {
        const auto& roots = LiveViewContext().RemoteControlRoots;
        return roots ? roots() : QStringList();
      },
      [this](const REMOTE_COMMAND& command, const QString& file) {
        return RunRemoteCommand(command.window, command.command, file);
      });
  if (started != 0)
    DebugTrace(u"Remote control: no socket\n");
  return started;
}

int CVideoMngDlg::RunRemoteCommand(int windowIndex, int command, const QString& path) {
  CVideoPViewDlg* window = PreviewWnd(windowIndex);
  if (!window)
    return -1;
  // The window cannot open or close its channel meanwhile.
  CScopedLock lock(&window->WindowLock());
  auto* channel = dynamic_cast<CIDevice*>(window->ShownChannel());
  CIDevice* parent = channel ? channel->GetParentDevice() : nullptr;
  if (!parent || parent->GetLoginHandle() == 0)
    return -1;
  const long number = long(channel->GetChannelNumber());
  if (number == 0)
    return -1;
  switch (command) {
  case kRemoteSnapshot: m_snapshotRequest = 1; return parent->Snapshot(path, 1, number);
  case kRemoteStartRecord: {
    const int result = parent->StartRecord(path, LiveViewContext().SwitchTime.load() * 60, number);
    SetDeviceChannelFlag(parent->GetGlobalID(), int(number), 2, 2);
    return result;
  }
  case kRemoteStopRecord: return parent->StopRecord(number);
  default: return -1;
  }
}
