/*
 * Carries out the live-view commands: opening and closing video, switching the group cycle on and
 * off, and taking snapshots. Opening goes as a message to the video grid, while closing goes
 * directly to the preview window that shows the object. Outcomes reach the log and the info
 * display through Report. The hooks in TreeContext and LiveViewContext are optional, so each is
 * tested before it is called.
 */
#include "liveview/LiveBarCommands.h"

#include "device/DeviceEventText.h"
#include "device/DeviceTreeMessages.h"
#include "device/IDevice.h"
#include "device/LoginThreads.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/TreeLinks.h"
#include "device/tree/QelTree.h"
#include "foundation/DebugTrace.h"
#include "foundation/FileSystem.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "liveview/GroupTreeDlg.h"
#include "liveview/LiveBarRules.h"
#include "liveview/LiveViewContext.h"
#include "liveview/VideoMngDlg.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Format.h"
#include "platform/ThreadHandoff.h"
#include "widgets/MyMessageBox.h"

namespace {

constexpr int kLogTypeLive = 6;
constexpr int kLogSnapshots = 60003;
constexpr int kLogLinkStates = 60112;

void Report(const QString& detail, int subType) {
  const TTreeContext& context = TreeContext();
  if (context.WriteLog)
    context.WriteLog(detail, kLogTypeLive, subType);
  if (context.ShowInfo)
    context.ShowInfo(detail, QString());
}

QString OperationText(int code) {
  QString text;
  COperationTable::Global().GetText(code, text);
  return text;
}

// SendMessage returns only after the grid has handled the message, so a caller can ask straight
// afterwards what is playing.
void SendOpen(CDeviceBase* object) {
  if (IVideoGrid* grid = GetVideoGrid())
    SendMessage(grid->GridWindow(), WM_OPEN_DEVICE_VIDEO, reinterpret_cast<WPARAM>(object), 1);
}

void CloseWindowOf(const CDeviceBase* object) {
  const int index = object->GetWndIndex();
  // An index of -1 means that no preview window shows the object, so there is nothing to close.
  if (index == -1)
    return;
  if (CVideoPViewDlg* window = GetPreviewWnd(index))
    window->CloseChannel();
}

int Ask(int text, int type) {
  return MyMessageBox(GetLanText(text), GetLanText(10292), type).DoModal();
}

} // namespace

CDeviceBase* MainTreeSelection() {
  TQelTree* tree = GetQelTree();
  return tree ? TBaseTree::ItemObject(tree->currentItem()) : nullptr;
}

void ConnectObject(CDeviceBase* object) {
  if (!object) {
    Report(GetLanText(11175), kLogLinkStates);
    return;
  }
  auto* device = dynamic_cast<CIDevice*>(object);
  const ConnectRoad road = ConnectRoadOf(object->GetDevType());
  DebugTrace(u"GetDevType() == %d", object->GetDevType());
  if (!device || road == ConnectRoad::None)
    return;
  // A single channel is opened only if its parent is not already playing it, so repeating the
  // command does not open it twice.
  if (road == ConnectRoad::Channel) {
    CIDevice* parent = device->GetParentDevice();
    if (parent && !parent->IsPlaying(long(object->GetChannelNumber())))
      SendOpen(object);
    return;
  }
  const int count = int(object->GetChannelCount());
  // Rejects an implausible count before it can drive the loop.
  if (!IsChannelCountInRange(count))
    return;
  for (int i = 0; i < count; ++i) {
    CIDevice* channel = device->GetSubChannel(i);
    // The first missing or non-channel child ends the loop; later children are not tried.
    if (!channel || channel->GetDevType() != DEVTYPE_CHANNEL)
      break;
    // Asked again for each channel: the grid has opened the previous ones.
    CIDevice* parent = channel->GetParentDevice();
    // The message carries the device, not the channel. If the grid opens several channels for one
    // message, the fresh IsPlaying answers prevent further sends for them.
    if (parent && !parent->IsPlaying(long(channel->GetChannelNumber())))
      SendOpen(device);
  }
}

void DisconnectObject(CDeviceBase* object) {
  if (!object)
    return;
  auto* device = dynamic_cast<CIDevice*>(object);
  // Objects outside the auto-login types have just their own window closed; for the others the
  // window of each channel is closed. Unlike in ConnectObject, a missing channel is skipped and
  // the loop goes on.
  if (!device || !IsAutoLoginType(object)) {
    CloseWindowOf(object);
    return;
  }
  for (int i = 0; i < int(object->GetChannelCount()); ++i)
    if (CIDevice* channel = device->GetSubChannel(i))
      CloseWindowOf(channel);
}

int PreviewMode() { return TreeContext().PreviewMode.load(); }

void SetPreviewMode(int mode) {
  // Stored before the hook runs, so a hook that reads PreviewMode sees the new value.
  TreeContext().PreviewMode = mode;
  if (const auto& set = LiveViewContext().SetPreviewMode)
    set(mode);
}

// Returns 1 when the cycle has started, 0 when it has stopped, 2 when there is no scheme to run,
// and -1 when the user declines or StartCycle finds nothing to start.
int ToggleSequence() {
  CGroupTreeDlg* groups = GetGroupTreeDlg();
  if (PreviewMode() == kPreviewGroupCycle) {
    if (Ask(10868, 1) != IDOK)
      return -1;
    StopAllPreview();
    SetPreviewMode(kPreviewSingle);
    return 0;
  }
  if (!groups || !groups->HasCycleScheme()) {
    Ask(10869, 0);
    return 2;
  }
  if (Ask(10868, 1) != IDOK)
    return -1;
  // The windows are cleared before the cycle starts filling them, and the mode changes only after
  // StartCycle succeeds.
  CloseAllPreviewWnds();
  // A group may have lost its last member while the question was open.
  if (!groups->StartCycle())
    return -1;
  SetPreviewMode(kPreviewGroupCycle);
  return 1;
}

namespace {

CIDevice* ParentDevice(CDeviceBase* object) {
  auto* channel = dynamic_cast<CIDevice*>(object);
  return channel ? channel->GetParentDevice() : nullptr;
}

// Timed snapshots are named .bmp and manual ones .jpg. Without a PictureFolder hook the name lies
// in the program folder.
QString SnapshotName(CIDevice* parent, long number, bool timed) {
  const QString folder =
      LiveViewContext().PictureFolder ? LiveViewContext().PictureFolder() : Folders::ProgramDir();
  return SnapshotFileName(folder, parent->GetDeviceName(), Clock::instance().now(), int(number),
                          timed ? QStringLiteral(".bmp") : QStringLiteral(".jpg"));
}

} // namespace

QString SnapshotFileOf(CDeviceBase* channel) {
  CIDevice* parent = ParentDevice(channel);
  return parent ? SnapshotName(parent, long(channel->GetChannelNumber()), false) : QString();
}

// An empty file name stands for a failed snapshot: the failure text is reported and nothing is
// shown.
void ReportClientSnapshot(CDeviceBase* channel, const QString& file) {
  CIDevice* parent = ParentDevice(channel);
  if (!parent)
    return;
  Report(DeviceEventText(OperationText(file.isEmpty() ? 60109 : 60108), parent), kLogSnapshots);
  if (file.isEmpty())
    return;
  if (const auto& show = LiveViewContext().ShowSnapshot)
    show(file);
}

// A result of 1 means that the request was handed to the device, not that a picture exists; the
// outcome arrives later in the callback. 0 means no parent device or no connection.
int TakeSnapshot(CDeviceBase* object, bool timed, QString* file) {
  CIDevice* parent = ParentDevice(object);
  if (!parent)
    return 0;
  const long number = long(object->GetChannelNumber());
  const QString name = SnapshotName(parent, number, timed);
  // Filled in before the connection test, so the caller has the name even when 0 is returned for a
  // lost connection.
  if (file)
    *file = name;
  if (parent->GetConnectState(number) != CONNECT_OK) {
    // A timed snapshot must not wait for someone to close a box, so it uses the notice instead of
    // the modal question.
    if (timed)
      MyMessageBox::Notify(GetLanText(10664), GetLanText(10292));
    else
      Ask(10664, 0);
    return 0;
  }
  CreatePathDirectories(name);
  // Copied now so that the result handler can build its text without touching the device.
  const QString device = parent->GetDeviceName();
  const QString host = parent->GetHostName();
  const int port = int(parent->GetRTSPPort());
  const bool deviceTellsFailure = parent->ReportsSnapshotResults();
  parent->RunDeviceCall(
      [parent, name, timed, number] { return parent->Snapshot(name, timed ? 1 : 0, number); },
      [timed, device, host, port, deviceTellsFailure](int result) {
        // Timed snapshots report nothing here. A manual success is always reported, but a failure
        // only if the device does not report it itself: result 0 stays silent when
        // deviceTellsFailure is true and gives text 60109 when it is false.
        if (timed || (result != 1 && deviceTellsFailure))
          return;
        // Report calls the log and display hooks, so it is moved to the UI thread, with the values
        // captured by copy.
        PostToUiThread([result, device, host, port] {
          Report(DeviceEventText(OperationText(result == 1 ? 60107 : 60109), device, host, port),
                 kLogSnapshots);
        });
      });
  return 1;
}
