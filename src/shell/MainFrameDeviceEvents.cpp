// The main frame's handling of what the devices report: link states, record events, snapshot
// results and alarms, and the disk server's and the settings' messages about recording. Every
// case runs on the user-interface thread in the order of the message queue.
#include "shell/MainFrame.h"

#include "device/DeviceCache.h"
#include "device/DeviceEventText.h"
#include "device/IDevice.h"
#include "device/LinkNotices.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/TreeLinks.h"
#include "device/tree/ConfigTree.h"
#include "device/tree/QelTree.h"
#include "device/tree/TreeNodeOps.h"
#include "emap/DlgMapMng.h"
#include "emap/MapPin.h"
#include "emap/MapView.h"
#include "events/ActionServer.h"
#include "events/AlarmLinkage.h"
#include "events/ChannelLoop.h"
#include "events/DeviceEventMessages.h"
#include "events/DiskServer.h"
#include "events/RecordNotices.h"
#include "events/RecordServices.h"
#include "foundation/DebugTrace.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "liveview/LiveViewContext.h"
#include "liveview/Preview.h"
#include "liveview/VideoMngDlg.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "shell/DlgInfo.h"
#include "shell/QelDvrClientApp.h"
#include "shell/SystemConfig.h"
#include "users/LogServer.h"

#include <QFileInfo>
#include <QScreen>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kLogTypeLive = 6;
constexpr int kLogLinkStates = 60004;
constexpr int kLogSnapshots = 60003;
// This number serves twice: it picks the text from the operation table and is the number the entry
// is logged under. Link and snapshot entries take their text from another number, so a restored
// link reads text 60111 and is logged under 60004.
constexpr int kLogDiskChange = 60006;
// The longest finished-file name read, without its terminating zero: a path, never cut short.
constexpr size_t kRecordFileChars = 4095;

long NumberOf(CIDevice* channel) { return long(channel->GetChannelNumber()); }

// The text of an operation on a device, to the log and, when asked, the pop-up.
QString DeviceEntry(int operation, const CDeviceBase* device) {
  QString text;
  COperationTable::Global().GetText(operation, text);
  return DeviceEventText(text, device);
}

// A channel's record state lives with its device under its number; a device stands for its
// first channel.
void SetRecordStateById(unsigned long id, int state) {
  // An id that resolves to no object changes nothing. The lower bound of 1 makes a device, whose
  // number is 0, write the state of channel 1, while channel 3 writes its own.
  if (CIDevice* object = ChannelOfId(id))
    ParentOf(object)->SetRecordState(RECORD_STATE(state),
                                     std::max(1L, long(object->GetChannelNumber())));
}

// With the record connection flag set, only the low 16 bits name the object, so a wParam ending in
// 0x0012 gives key 0x12 whatever the bits above hold. Without the flag the value is the id as it
// stands.
unsigned long RecordKey(WPARAM wParam) {
  return (wParam & kRecordConnectionFlag) ? (wParam & 0xFFFF) : wParam;
}

// Copies the name, so the result does not depend on the sender's buffer. A null lParam gives an
// empty array, and strnlen stops the read after kRecordFileChars bytes even when no terminating
// zero was met.
QByteArray FinishedFileName(LPARAM lParam) {
  const char* file = reinterpret_cast<const char*>(lParam);
  return file ? QByteArray(file, qsizetype(strnlen(file, kRecordFileChars))) : QByteArray();
}

} // namespace

unsigned CMainFrame::PingThreadProc(CMainFrame* frame) {
  // The loop body is empty because PingRound does the work and its result decides whether another
  // round follows. The frame must outlive this thread, as each round reads its m_offlineCheck.
  if (frame)
    while (frame->m_offlineCheck.PingRound()) {
    }
  return 0;
}

void CMainFrame::OnPingResult(int reachable) {
  // Without a device cache the list stays empty, but the result is still handed on to the off-line
  // check.
  TDeviceCache::DeviceList cameras;
  if (TDeviceCache* cache = GetDeviceCache())
    cache->GetCameras(cameras);
  // The user hears and sees the off-line check of his own cameras only.
  cameras = ShownToUser(std::move(cameras));
  COfflineCheck::Effects effects;
  // The check decides when to call these effects; the frame only supplies them. A camera that is
  // not a CIDevice is passed over, since ShowLinkState needs one.
  effects.showLinkState = [this](CDeviceBase* camera, int state) {
    if (auto* device = dynamic_cast<CIDevice*>(camera))
      ShowLinkState(device, state);
  };
  effects.playSound = [](const QString& file, int seconds) { PlayAlarmSound(file, seconds); };
  m_offlineCheck.OnPingResult(reachable, cameras, TheApp().m_SysConfig.ping_interval,
                              static_cast<unsigned long>(Clock::instance().tickMs()), effects);
}

LRESULT CMainFrame::OnDeviceEvent(UINT message, WPARAM wParam, LPARAM lParam) {
  const auto id = static_cast<unsigned long>(wParam);
  // This test has to come before the switch: the same four link messages also arrive for record
  // connections, and those change only the record state. Handled below, they would be taken for
  // the live link and would touch icons, windows and the login.
  if (message >= WM_DEVICE_LINK_OK && message <= WM_DEVICE_LINK_FAILED &&
      (wParam & kRecordConnectionFlag)) {
    // The same key as the record events: the low 16 bits name the object.
    static constexpr int kRecordLinkStates[] = {2, 1, 4, 3};
    // The table is indexed by the distance from WM_DEVICE_LINK_OK, so that message gives state 2
    // and the one numbered three higher gives 3. The four message numbers must stay consecutive
    // and in step with the table.
    SetRecordStateById(RecordKey(wParam), kRecordLinkStates[message - WM_DEVICE_LINK_OK]);
    return 0;
  }
  switch (message) {
  case WM_DEVICE_LINK_OK: OnDeviceLinkOk(id); return 0;
  case WM_DEVICE_LINK_CONNECTING: OnDeviceLinkConnecting(id); return 0;
  case WM_DEVICE_LINK_RECONNECT: OnDeviceLinkReconnect(id); return 0;
  case WM_DEVICE_LINK_FAILED: return OnDeviceLinkFailed(id);
  // The calls given to CallService here capture locals by reference. An override of CallService
  // must therefore run the call before it returns, or not at all; a call kept for later would read
  // variables that are gone.
  case WM_RECORD_BEGIN: {
    const unsigned long key = RecordKey(wParam);
    SetRecordStateById(key, 6);
    const QString file = QString::fromUtf8(reinterpret_cast<const char*>(lParam));
    CallService("CMainFrame::OnRecordBegin", [&] { OnRecordBegin(key, file); });
    return 0;
  }
  // Both answers share one handler, and the message number becomes its success flag: true for
  // WM_RECORD_OPENED, false for WM_RECORD_START_FAILED.
  case WM_RECORD_OPENED:
  case WM_RECORD_START_FAILED: {
    const QString file = QString::fromUtf8(reinterpret_cast<const char*>(lParam));
    CallService("OnRecordStartAnswered",
                [&] { OnRecordStartAnswered(file, message == WM_RECORD_OPENED); });
    return 0;
  }
  case WM_RECORD_WRITE_ERROR: {
    const unsigned long key = RecordKey(wParam);
    const QString file = QString::fromUtf8(FinishedFileName(lParam));
    CallService("OnRecordWriteError", [&] { OnRecordWriteError(key, file); });
    return 0;
  }
  case WM_RECORD_WRITE_ERROR_ANOTHER: {
    const QString file = QString::fromUtf8(FinishedFileName(lParam));
    CallService("OnAlarmRecordWriteError",
                [&] { OnAlarmRecordWriteError(RecordKey(wParam), file); });
    return 0;
  }
  case WM_RECORD_FRAMES_LOST:
    CallService("OnRecordFramesLost", [&] { OnRecordFramesLost(RecordKey(wParam)); });
    return 0;
  case WM_RECORD_PACKET_FINISH: {
    const unsigned long key = RecordKey(wParam);
    // The state leaves 6, set by WM_RECORD_BEGIN, for 2, the value of a linked record connection.
    // This comes before the restart; set afterwards, it could overwrite a state that the new file
    // has already brought.
    SetRecordStateById(key, 2);
    const QByteArray file = FinishedFileName(lParam);
    CallService("CMainFrame::RestartRecordFile", [&] { RestartRecordFile(key, file); });
    return 0;
  }
  // Beginning and finishing an alarm recording leave the channel's record state alone; here that
  // state follows the normal recording.
  case WM_RECORD_BEGIN_ANOTHER: {
    const QString file = QString::fromUtf8(reinterpret_cast<const char*>(lParam));
    CallService("CMainFrame::OnAlarmRecordBegin", [&] { OnAlarmRecordBegin(id, file); });
    return 0;
  }
  case WM_RECORD_PACKET_FINISH_ANOTHER:
    CallService("CMainFrame::OnAlarmRecordFinished", [&] { OnAlarmRecordFinished(id); });
    return 0;
  case WM_DEVICE_SNAPSHOT_DONE: OnSnapshotDone(id, reinterpret_cast<const char*>(lParam)); return 0;
  case WM_DEVICE_SNAPSHOT_FAILED: OnSnapshotFailed(id); return 0;
  case WM_DISK_FULL:
    DebugTrace(u"磁盘StopAllDeviceRecord\n");
    // The event is queued before the stop and does not depend on it: StopAllRecordings may still
    // return early when a disk has room again.
    ActionServer::Instance().Enqueue(
        DiskFullEvent(TheApp().m_strUserName, Clock::instance().now().toSecsSinceEpoch()));
    StopAllRecordings();
    return 0;
  case WM_DISK_RESTART_RECORD: {
    DebugTrace(u"磁盘ReStartRecord\n");
    // The disk check moves without asking what records: a move of nothing is not told.
    if (IsAnyRecordingToMove() || AnyRecordingWaits()) {
      QString text;
      COperationTable::Global().GetText(kLogDiskChange, text);
      TLogServer::Instance().WriteLog(text, kLogTypeLive, kLogDiskChange);
      if (const auto& show = TreeContext().ShowInfo) {
        // Each move is a notice of its own, in the scope of the disk it went to.
        TraceNoticeCause(TDiskServer::Instance().GetCurrentDisk(),
                         QString::number(int(RecordStop::DiskMove)));
        show(text, QString());
      }
    }
    // Stands outside the test above: the restart is requested even when nothing was told to the
    // user.
    CallService("RestartAllRecordings", [] { RestartAllRecordings(RecordStop::DiskMove); });
    return 0;
  }
  case WM_RECORD_MODE_CHANGED: OnRecordModeChanged(); return 0;
  case WM_PING_RESULT: OnPingResult(int(wParam)); return 0;
  case WM_ALARM_ACTION: {
    // The pointer owns the event until the end of this case. The linkage receives only a
    // reference, so it must copy whatever it wants to keep after returning.
    const std::unique_ptr<ALARM_EVENT> event = TakeAlarmAction(wParam);
    if (!event)
      return 0;
    DebugTrace(u"Alarm %d of %s\n", event->AlarmType, event->Source);
    if (m_alarmLinkage)
      m_alarmLinkage(*event);
    return 0;
  }
  // Whatever has no case above ends here; OnAlarmMessage returns 0 for a message that has no alarm
  // form.
  default: return OnAlarmMessage(message, id);
  }
}

// The leading :: in the last line selects the free function. Without it the name would resolve to
// this one-argument member, and the call would not compile.
void CMainFrame::RunAlarmLinkage(const ALARM_EVENT& event) {
  AlarmLinkageHost host;
  // The pin flashes only if the map dialog exists, has a view and holds a pin for the channel;
  // otherwise this part of the linkage does nothing.
  host.flashMapPin = [this](CDeviceBase* channel) {
    if (CMapView* map = m_mapDlg ? m_mapDlg->MapView() : nullptr)
      if (CMapPin* pin = map->FindPinByDevice(channel))
        pin->StartAlarmFlash();
  };
  // The folder and the user name are read when the linkage asks for them, not when the host is
  // filled in.
  host.pictureFolder = [] { return SettingsFolderPath(TheApp().m_SysConfig.Picture); };
  host.userName = [] { return TheApp().m_strUserName; };
  ::RunAlarmLinkage(event, host);
}

void CMainFrame::OnDeviceLinkOk(unsigned long id) {
  CIDevice* object = ChannelOfId(id);
  if (!object)
    return;
  LinkRestored(object);
  std::vector<CIDevice*> channels;
  ChannelsOf(object, HasTypedChannels(object), &channels);
  // An open refused while the link was down is not retried by the session: its window, which
  // still keeps the channel, connects again now.
  for (CIDevice* channel : channels)
    if (IPreviewWnd* window = WindowKeeping(channel);
        window && !ParentOf(channel)->IsPlaying(NumberOf(channel))) {
      // The channel is remembered before its window opens it, so the mark is already in place for
      // whatever the open brings about.
      m_reopened.insert(channel->GetGlobalID());
      window->OpenChannel(channel);
    }
  for (CIDevice* channel : channels) {
    CIDevice* owner = ParentOf(channel);
    if (!owner->IsPlaying(NumberOf(channel)))
      break;
    DebugTrace(u"CMainFrame: %s linked\n", channel->GetDeviceName());
    ChangeChIcon(kChannelLinked, channel, 1);
    ReportObjectEvent(owner, DeviceEntry(60111, owner), kLogTypeLive, kLogLinkStates, QString());
    // The status change is passed as a function, so that KeepSelectionIfReopened can act around it
    // for a channel marked in m_reopened.
    if (CVideoPViewDlg* window = WindowShowing(channel))
      KeepSelectionIfReopened(channel, true, [&] { window->SetStatus(5, 1); });
    // Schedule id 0 means that the channel has no schedule to apply.
    if (channel->GetRecScheduleID() != 0)
      CallService("ApplyRecordSchedule", [&] { ApplyRecordSchedule(channel); });
  }
}

void CMainFrame::OnDeviceLinkConnecting(unsigned long id) {
  CIDevice* object = ChannelOfId(id);
  // An object that does not play keeps its icon. Unlike OnDeviceLinkOk, this touches only the
  // object named by the event, not the channels of a device.
  if (!object || !object->IsPlaying(0))
    return;
  ChangeChIcon(kChannelConnecting, object, 1);
  if (CVideoPViewDlg* window = WindowShowing(object))
    window->SetStatus(3, 1);
}

void CMainFrame::OnDeviceLinkReconnect(unsigned long id) {
  CIDevice* object = ChannelOfId(id);
  if (!object)
    return;
  // Traced before the playing test, so the log also shows reconnects that change nothing on the
  // screen.
  DebugTrace(u"ReconnectVedioMsg %s\n", object->GetDeviceGuid());
  if (!object->IsPlaying(0))
    return;
  ChangeChIcon(kChannelReconnecting, object, 1);
  if (CVideoPViewDlg* window = WindowShowing(object))
    window->SetStatus(4, 1);
}

LRESULT CMainFrame::OnDeviceLinkFailed(unsigned long id) {
  CIDevice* device = ChannelOfId(id);
  TDeviceCache* cache = GetDeviceCache();
  // A removed device must stop here, or the code below would start a login for it again.
  if (!device || !cache || device->IsRemoved())
    return 0;
  DebugTrace(u"CMainFrame: %s link failed\n", device->GetDeviceName());
  device->SetLogined(0);
  cache->StartLoginThread(device);
  const QString entry = DeviceEntry(60112, device);
  // The last argument is the notice text. It stays empty when LinkLossNoticeDue finds no notice
  // due, while the entry itself is handed over for each loss that gets this far.
  ReportObjectEvent(device, entry, kLogTypeLive, kLogLinkStates,
                    LinkLossNoticeDue(device) ? entry : QString());
  std::vector<CIDevice*> channels;
  // When the walk ends early, the channels found so far are still treated below, but the
  // device-wide disconnect and the offline icons are left out.
  const bool complete = ChannelsOf(device, HasTypedChannels(device), &channels);
  for (CIDevice* channel : channels) {
    // Its stream is gone: the recording goes on in a new file once the device is back.
    if (ParentOf(channel)->IsRecording(NumberOf(channel)) ||
        ParentOf(channel)->GetAlarmRecordState(NumberOf(channel)))
      CallService("SuspendRecording", [&] {
        // The second argument names what the recording waits for: the device here, a disk in
        // StopAllRecordings. Either a normal or an alarm recording is enough to suspend, and this
        // happens before the live view of the channel is stopped.
        SuspendRecording(channel, device->GetDeviceGuid(), RecordStop::LinkLost);
      });
    ParentOf(channel)->StopLiveView(NumberOf(channel));
    if (CVideoPViewDlg* window = WindowShowing(channel)) {
      // A lost link shows the same window status, 4, as a reconnect. Only in preview mode 2 is the
      // channel closed in its window as well.
      window->SetStatus(4, 1);
      if (TheApp().PreviewMode == 2)
        window->CloseChannel();
    }
  }
  if (!complete)
    return 0;
  device->DisConnectLiveView();
  device->SetLogined(0);
  ShowLinkState(device, kLinkStateOffline);
  cache->StartLoginThread(device);
  return 0;
}

void CMainFrame::ReopenChannelWindow(unsigned long id) {
  CIDevice* object = ChannelOfId(id);
  if (!object)
    return;
  CIDevice* owner = ParentOf(object);
  // A window is reopened only while its device has a login handle and the channel counts as
  // playing; otherwise it is left as it is.
  if (owner->GetLoginHandle() == 0 || !owner->IsPlaying(NumberOf(object)))
    return;
  if (CVideoPViewDlg* window = WindowShowing(object)) {
    // The same window closes the channel first and then opens it anew.
    window->CloseChannel();
    window->OpenChannel(object);
  }
}

void CMainFrame::OnSnapshotDone(unsigned long id, const char* file) {
  CIDevice* object = ChannelOfId(id);
  if (!object)
    return;
  // The text names the owning device even when the event came from a channel.
  const QString entry = DeviceEntry(60108, ParentOf(object));
  TLogServer::Instance().WriteLog(entry, kLogTypeLive, kLogSnapshots);
  if (m_info)
    m_info->ShowInfo(entry, QString());
  // The log entry and the pop-up are made in any case; the picture needs both the setting and a
  // file name.
  if (TheApp().m_SysConfig.ShowPicture != 0 && file) {
    const QString picture = QString::fromUtf8(file);
    CallService("CMainFrame::ShowSnapshotPreview", [&] { ShowSnapshotPreview(picture); });
  }
}

void CMainFrame::ShowSnapshotPreview(const QString& file) {
  // A missing file leaves a preview that is already open, with its picture, unchanged.
  if (!QFileInfo(file).isFile())
    return;
  // The QPointer becomes null when the preview object is destroyed, which is why this test is
  // enough to know whether a new one is needed. An existing window keeps its place and size.
  if (!m_snapshotPreview) {
    const QRect screen = this->screen() ? this->screen()->geometry() : QRect(0, 0, 1024, 768);
    const int left = (screen.width() - 512) / 2;
    const int top = (screen.height() - 384) / 2;
    m_snapshotPreview = new CPreview(this);
    // The second corner is inclusive, hence the minus one. On a 1920 x 1080 screen left is 704 and
    // top 348, so the window runs from (684, 298) to (1215, 731): 532 x 434, which is 512 x 384
    // plus 20 on the left and 50 at the top.
    m_snapshotPreview->setGeometry(
        QRect(QPoint(left - 20, top - 50), QPoint(left + 512, top + 384) - QPoint(1, 1)));
  }
  m_snapshotPreview->setWindowTitle(file);
  m_snapshotPreview->LoadPicture(file);
  m_snapshotPreview->show();
  m_snapshotPreview->raise();
  m_snapshotPreview->update();
}

void CMainFrame::OnSnapshotFailed(unsigned long id) {
  CIDevice* object = ChannelOfId(id);
  if (!object)
    return;
  const QString entry = DeviceEntry(60109, ParentOf(object));
  TLogServer::Instance().WriteLog(entry, kLogTypeLive, kLogSnapshots);
  if (m_info)
    m_info->ShowInfo(entry, QString());
}

void CMainFrame::OnRecordModeChanged() {
  // The stream mode is shared by all devices and has to be set before the restart, so that the
  // recordings start again with the new mode.
  CIDevice::SetRecordStreamMode(STREAM_MODE(TheApp().m_SysConfig.RecordConfig.RecordStreamType));
  CallService("RestartAllRecordings", [] { RestartAllRecordings(); });
}

void CMainFrame::StopAllRecordings() {
  TDeviceCache* cache = GetDeviceCache();
  TDeviceCache::DeviceList channels;
  // A report the disk thread made before room came back stops nothing: no stop that is not true.
  if (!cache || !cache->GetRecordingChannels(channels) || DiskCanRecord())
    return;
  // Stopped until the disks change: each goes on by itself once its disk has room again.
  const QString disk = TDiskServer::Instance().GetCurrentDisk();
  for (CDeviceBase* channel : channels)
    SuspendRecording(channel, disk, RecordStop::DiskFull);
}

LRESULT CMainFrame::OnAlarmMessage(UINT message, unsigned long id) {
  // This is also the filter for messages that OnDeviceEvent does not know: without an alarm form
  // nothing is looked up or queued.
  if (!AlarmFormOf(message))
    return 0;
  TDeviceCache* cache = GetDeviceCache();
  CDeviceBase* object = cache ? cache->FindByGlobalID(id) : nullptr;
  if (!object)
    return 0;
  std::vector<ALARM_EVENT> events;
  // The time is taken once per message, so the events built for several channels of one device
  // come from the same moment.
  BuildAlarmEvents(message, object, TheApp().m_strUserName,
                   Clock::instance().now().toSecsSinceEpoch(), &events);
  for (const ALARM_EVENT& event : events)
    ActionServer::Instance().Enqueue(event);
  return 0;
}
