// The video grid's side of the UDP remote control: the listener's start and the commands.
#include "liveview/VideoMngDlg.h"

#include "device/DeviceIndex.h"
#include "device/IDevice.h"
#include "foundation/DebugTrace.h"
#include "liveview/LiveViewContext.h"

#include <QCoreApplication>

int CVideoMngDlg::StartRemoteControl() {
  const int started = m_remote.Start(
      ReadRemoteControlSettings(), this,
      [] {
        const auto& roots = LiveViewContext().RemoteControlRoots;
        return roots ? roots() : QStringList();
      },
      [this](const REMOTE_COMMAND& command, const QString& file, CRemoteControl::Done done) {
        QString written;
        RunRemoteCommand(command.window, command.command, file, std::move(done), &written);
        return written;
      });
  if (started != 0)
    DebugTrace(u"Remote control: no socket\n");
  return started;
}

int CVideoMngDlg::RunRemoteCommand(int windowIndex, int command, const QString& path,
                                   std::function<void(int)> done, QString* written) {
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
    if (written)
      *written = parent->SnapshotFileFor(path, 1);
    call = [parent, path, number] { return parent->Snapshot(path, 1, number); };
    break;
  case kRemoteStartRecord:
  case kRemoteStopRecord:
    // A start closes the file running before it, a stop the running one: both are reported
    // with their files on this thread, as every start and stop of a recording is.
    call = [parent, path, number, start = command == kRemoteStartRecord,
            id = channel->GetGlobalID(), seconds = LiveViewContext().SwitchTime.load() * 60] {
      const QString closed = parent->GetRecordPath(number);
      const int result =
          start ? parent->StartRecord(path, seconds, number) : parent->StopRecord(number);
      if (start)
        SetDeviceChannelFlag(parent->GetGlobalID(), int(number), 2, 2);
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [id, start, closed, path, result] {
            if (const auto& report = LiveViewContext().RemoteRecordingDone)
              report(id, start, closed, path, result);
          },
          Qt::QueuedConnection);
      return result == CIDevice::kRecordStartAsked ? 1 : result;
    };
    break;
  default: return refuse();
  }
  parent->RunDeviceCall(std::move(call), std::move(done));
  return 1;
}
