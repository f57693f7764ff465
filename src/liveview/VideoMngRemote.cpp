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
      [this](const REMOTE_COMMAND& command, const QString& file, CRemoteControl::Done done) {
        RunRemoteCommand(command.window, command.command, file, std::move(done));
      });
  if (started != 0)
    DebugTrace(u"Remote control: no socket\n");
  return started;
}

int CVideoMngDlg::RunRemoteCommand(int windowIndex, int command, const QString& path,
                                   std::function<void(int)> done) {
  const auto refuse = [&done] {
    done(-1);
    return -1;
  };
  CVideoPViewDlg* window = PreviewWnd(windowIndex);
  if (!window)
    return refuse();
  // The window cannot open or close its channel meanwhile.
  CScopedLock lock(&window->WindowLock());
  auto* channel = dynamic_cast<CIDevice*>(window->ShownChannel());
  CIDevice* parent = channel ? channel->GetParentDevice() : nullptr;
  if (!parent || parent->GetLoginHandle() == 0)
    return refuse();
  const long number = long(channel->GetChannelNumber());
  if (number == 0)
    return refuse();
  std::function<int()> call;
  switch (command) {
  case kRemoteSnapshot:
    m_snapshotRequest = 1;
    call = [parent, path, number] { return parent->Snapshot(path, 1, number); };
    break;
  case kRemoteStartRecord:
    call = [parent, path, number, seconds = LiveViewContext().SwitchTime.load() * 60] {
      const int result = parent->StartRecord(path, seconds, number);
      SetDeviceChannelFlag(parent->GetGlobalID(), int(number), 2, 2);
      return result;
    };
    break;
  case kRemoteStopRecord: call = [parent, number] { return parent->StopRecord(number); }; break;
  default: return refuse();
  }
  parent->RunDeviceCall(std::move(call), std::move(done));
  return 1;
}
