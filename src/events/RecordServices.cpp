#include "events/RecordServices.h"

#include "device/DeviceCache.h"
#include "device/DeviceIndex.h"
#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/tree/TreeNodeOps.h"
#include "events/ActionServer.h"
#include "events/ChannelLoop.h"
#include "events/DeviceFolders.h"
#include "events/DiskRules.h"
#include "events/DiskServer.h"
#include "events/LinkagePlans.h"
#include "events/RecordNames.h"
#include "events/RecordNotices.h"
#include "foundation/DebugTrace.h"
#include "foundation/FileSystem.h"
#include "foundation/OperationTable.h"
#include "liveview/LiveViewContext.h"
#include "liveview/VideoPViewDlg.h"
#include "platform/Clock.h"
#include "platform/Format.h"

#include <QFileInfo>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

namespace {

constexpr int kLogTypeLive = 6;
constexpr int kLogRecording = 60002;
constexpr int kRecordFieldNormal = 2;
constexpr int kRecordFieldAlarm = 3;

// What was asked of each channel (GlobalID): the file length and the alarm duration, seconds.
std::map<unsigned long, int>& RecordLengths() {
  static std::map<unsigned long, int> lengths;
  return lengths;
}
std::map<unsigned long, int>& AlarmDurations() {
  static std::map<unsigned long, int> durations;
  return durations;
}

// The channels whose recording stopped by itself and waits to go on, with the tick of the last
// try.
std::map<unsigned long, std::int64_t>& Suspended() {
  static std::map<unsigned long, std::int64_t> suspended;
  return suspended;
}
// The alarm recordings cut short (a write error, the link lost), with the tick their duration
// ends and the tick of the last try: they go on as alarm recordings until then.
struct CutAlarm {
  std::int64_t endsAt;
  std::int64_t lastTry;
};
std::map<unsigned long, CutAlarm>& CutAlarms() {
  static std::map<unsigned long, CutAlarm> cut;
  return cut;
}
// The channels whose start waits for the disk thread to make room.
std::set<unsigned long>& WaitingForRoom() {
  static std::set<unsigned long> waiting;
  return waiting;
}
RecordNotices& Notices() {
  static RecordNotices notices;
  return notices;
}

QString OperationText(int code) {
  QString text;
  COperationTable::Global().GetText(code, text);
  return text;
}

// A device's recording events reach the log and the pop-up as events of that device.
void WriteLog(const CDeviceBase* device, const QString& detail) {
  ReportObjectEvent(device, detail, kLogTypeLive, kLogRecording, QString());
}

void ShowInfo(const CDeviceBase* device, const QString& text) {
  if (IsShownToUser(device))
    if (const auto& show = TreeContext().ShowInfo)
      show(text, QString());
}

void Report(const CDeviceBase* device, const QString& detail) {
  ReportObjectEvent(device, detail, kLogTypeLive, kLogRecording, detail);
}

// "%s %s( %s_%d)" of an operation and the parent device.
QString DeviceDetail(int code, const CIDevice* parent) {
  return FormatText(u"%s %s( %s_%d)", OperationText(code), parent->GetDeviceName(),
                    parent->GetHostName(), int(parent->GetRTSPPort()));
}

// The file a recording of the channel starts now: never the name of a file that exists.
QString NewRecordFile(const QString& folder, long number, const CIDevice* parent) {
  return FreeRecordFileName(
      RecordFileName(folder, Clock::instance().now(), int(number), parent->GetDevType()),
      [](const QString& file) { return QFileInfo::exists(file); });
}

// Whether the channel's device sends it now: it plays and its link is up. While it cannot (a link
// lost, the session reconnecting) a start could only fail, so none is tried.
bool ChannelSends(CIDevice* channel) {
  CIDevice* parent = ParentOf(channel);
  const long number = NumberOf(channel);
  return parent->IsPlaying(number) && parent->GetConnectState(number) == CONNECT_OK;
}

void SetWindowRecording(CIDevice* channel, int on) {
  if (CVideoPViewDlg* window = WindowShowing(channel))
    window->SetStatus(6, on);
}

// The schedule asks again every 2 s while no disk has room: the channel's entry saying so is
// written as often as the disk-full alarm passes, not at every try.
bool NoDiskEntryDue(const CIDevice* channel) {
  static TAlarmThrottle throttle;
  ALARM_EVENT event;
  event.GlobalID = channel->GetGlobalID();
  event.AlarmType = ALARM_DISK_FULL;
  event.time = Clock::instance().now().toSecsSinceEpoch();
  return throttle.Accept(event);
}

// The recording disk the file lies on, empty for none.
QString DiskOf(const QString& file) {
  for (const QString& disk : TDiskServer::Instance().GetRecordOptions().Disk)
    if (!disk.isEmpty() && file.startsWith(disk))
      return disk;
  return QString();
}

// Where a write error lies: a folder on the way that cannot be written stands for itself, so that
// one device's broken folder is not another's cause; else the disk, or the file's folder.
QString CauseOf(const QString& file) {
  const QString disk = DiskOf(file);
  const QString broken = UnwritableFolderOf(file, disk);
  return !broken.isEmpty() ? broken : !disk.isEmpty() ? disk : QFileInfo(file).path();
}

// A start that failed is told unless its cause was told last in its place: a folder that cannot
// be written is the write error a running recording meets there; else the device refused.
bool StartFailureDue(const QString& file, const CIDevice* parent, int code) {
  const QString broken = UnwritableFolderOf(file, DiskOf(file));
  if (!file.isEmpty() && !broken.isEmpty())
    return Notices().Tell(broken, QString::number(int(RecordStop::WriteError)));
  return Notices().Tell(parent->GetDeviceGuid(), QString::number(code));
}

void StartLocalRecording(CIDevice* channel, CIDevice* parent, const QString& folder) {
  const QString name = parent->GetDeviceName();
  if (folder.isEmpty()) {
    // Under the policy that deletes the oldest day, the disk thread makes room now: the first
    // start waits for it and tries again at the next schedule tick after it; a second failure is
    // reported.
    const int policy = TDiskServer::Instance().GetRecordOptions().ProcDiskFull;
    if (EffectiveDiskFullPolicy(policy) == kPolicyDeleteOldest &&
        WaitingForRoom().insert(channel->GetGlobalID()).second)
      return;
    WaitingForRoom().erase(channel->GetGlobalID());
    if (!NoDiskEntryDue(channel))
      return;
    const QString detail =
        FormatText(u"%s %s %s(%s_%d)", OperationText(60103), OperationText(40005), name,
                   parent->GetHostName(), int(parent->GetRTSPPort()));
    Report(parent, detail); // no folder to show: the pop-up says why, as the log does
    return;
  }
  const long number = NumberOf(channel);
  const QString file = NewRecordFile(folder, number, parent);
  CreatePathDirectories(file);
  const int seconds = TDiskServer::Instance().GetRecordOptions().SwitchTime * 60;
  const int code =
      !file.isEmpty() && parent->StartRecord(file, seconds, number) == 1 ? 60101 : 60103;
  if (code == 60101) {
    // Stored at once, not only when the adapter reports the first frame, so that the next
    // schedule check does not start the channel again; a state reported already stays.
    if (parent->GetRecordState(number) == RECORD_STOPPED)
      parent->SetRecordState(RECORD_RUNNING, number);
    RecordLengths()[channel->GetGlobalID()] = seconds;
    Suspended().erase(channel->GetGlobalID());
    WaitingForRoom().erase(channel->GetGlobalID());
    SetDeviceChannelFlag(parent->GetGlobalID(), int(number), kRecordFieldNormal, 2);
  }
  SetWindowRecording(channel, code == 60101 ? 1 : 0);
  ChangeChIcon(kChannelRecording, channel, 0); // on when the adapter reports the file
  if (code == 60103 && !StartFailureDue(file, parent, code))
    return;
  WriteLog(parent, FormatText(u"%s %s:%s", OperationText(code), name, file));
  ShowInfo(parent, RecordPopupText(OperationText(code), folder));
}

// The marks and the report of a normal recording that stopped, its file path.
void RecordingStopped(CIDevice* channel, CIDevice* parent, const QString& path,
                      const QString& folder) {
  parent->SetRecordState(RECORD_STOPPED, NumberOf(channel));
  RecordLengths().erase(channel->GetGlobalID());
  Suspended().erase(channel->GetGlobalID());
  WaitingForRoom().erase(channel->GetGlobalID());
  ChangeChIcon(kChannelRecording, channel, 0);
  SetWindowRecording(channel, 0);
  WriteLog(parent, FormatText(u"%s %s:%s", OperationText(60113), parent->GetDeviceName(), path));
  ShowInfo(parent, RecordPopupText(OperationText(60113), folder));
}

void StopLocalRecording(CIDevice* channel, CIDevice* parent, const QString& folder) {
  const long number = NumberOf(channel);
  const QString path = parent->GetRecordPath(number);
  parent->StopRecord(number);
  LiveViewContext().RecordAllFlag = 0;
  RecordingStopped(channel, parent, path, folder);
}

// The channels of a collecting look-up of the cache.
template <class Lookup> std::vector<CIDevice*> ChannelsBy(Lookup lookup) {
  std::vector<CIDevice*> channels;
  TDeviceCache* cache = GetDeviceCache();
  TDeviceCache::DeviceList found;
  if (!cache || !(cache->*lookup)(found))
    return channels;
  for (CDeviceBase* object : found)
    if (auto* channel = dynamic_cast<CIDevice*>(object))
      channels.push_back(channel);
  return channels;
}

// After a cut: the finished file is told, and the next file starts in the device's folder.
void StartNextRecordFile(CIDevice* channel, CIDevice* parent, const QByteArray& finishedFile) {
  const QString detail = FormatText(u"%s %s( %s_%d):%s", OperationText(60113),
                                    parent->GetDeviceName(), parent->GetHostName(),
                                    int(parent->GetRTSPPort()), QString::fromUtf8(finishedFile));
  const QTime now = Clock::instance().now().time();
  DebugTrace(u"[%02d:%02d:%02d] %s\n ", now.hour(), now.minute(), now.second(), detail);
  Report(parent, detail);
  ChangeChIcon(kChannelRecording, channel, 0);
  SetWindowRecording(channel, 0);
  SetLocalRecording(channel, 1);
}

} // namespace

void SetLocalRecording(CDeviceBase* object, int start) {
  auto* channel = dynamic_cast<CIDevice*>(object);
  if (!channel)
    return;
  CIDevice* parent = ParentOf(channel);
  const QString folder = TDiskServer::Instance().AllocRecordPath(
      parent->GetDeviceName(), parent->GetHostName(), parent->GetRTSPPort(), kRecordKindNormal);
  if (start)
    StartLocalRecording(channel, parent, folder);
  else
    StopLocalRecording(channel, parent, folder);
}

void CheckRecordSchedules() {
  for (CIDevice* channel : ChannelsBy(&TDeviceCache::GetScheduledDevices))
    ApplyRecordSchedule(channel);
  ResumeSuspendedRecordings();
}

void ApplyRecordSchedule(CDeviceBase* object) {
  auto* channel = dynamic_cast<CIDevice*>(object);
  if (!channel || channel->GetWndIndex() == -1)
    return;
  const bool inside = IsTimeInSchedule(int(channel->GetRecScheduleID())) == 1;
  CIDevice* parent = ParentOf(channel);
  const bool recording = parent->IsRecording(NumberOf(channel)) == 1;
  if (inside && !recording && ChannelSends(channel) &&
      !WaitingForRoom().count(channel->GetGlobalID()))
    SetLocalRecording(channel, 1);
  else if (!inside && recording)
    SetLocalRecording(channel, 0);
}

void RestartRecordFile(unsigned long id, const QByteArray& finishedFile) {
  CIDevice* channel = ChannelOfId(id);
  if (!channel)
    return;
  CIDevice* parent = ParentOf(channel);
  // A stop is told with its file: a channel that had none has nothing to cut, only to start.
  if (finishedFile.isEmpty() && !parent->IsRecording(NumberOf(channel))) {
    SetLocalRecording(channel, 1);
    return;
  }
  parent->CutRecord(NumberOf(channel));
  StartNextRecordFile(channel, parent, finishedFile);
}

QStringList MoveRenamedDeviceFolders(CDeviceBase* object, const QString& oldName) {
  auto* device = dynamic_cast<CIDevice*>(object);
  if (!device || DeviceFolderName(oldName) == DeviceFolderName(device->GetDeviceName()))
    return {};
  struct RUNNING {
    CIDevice* channel;
    QByteArray file;      // the normal file cut, or empty
    int alarmSeconds = 0; // what the alarm recording had left, or 0
  };
  std::vector<RUNNING> running;
  const std::int64_t now = Clock::instance().tickMs();
  for (int i = 0; i < int(std::min<long>(device->GetChannelCount(), kMaxChannels)); ++i) {
    CIDevice* channel = device->GetSubChannel(i);
    if (!channel)
      continue;
    const long number = NumberOf(channel);
    RUNNING r{channel, {}, 0};
    if (device->IsRecording(number)) {
      r.file = device->GetRecordPath(number).toUtf8();
      device->CutRecord(number); // the frames wait for the next file, as at a file's length
    }
    const auto duration = AlarmDurations().find(channel->GetGlobalID());
    if (device->IsAlarmRecording(number) && duration != AlarmDurations().end()) {
      const std::int64_t endsAt = std::int64_t(device->GetBeginAlarmRecTime(number)) +
                                  std::int64_t(duration->second) * 1000;
      r.alarmSeconds = int(std::max<std::int64_t>(1, (endsAt - now + 999) / 1000));
      AlarmDurations().erase(duration);
      device->StopAlarmRecord(number);
    }
    if (!r.file.isEmpty() || r.alarmSeconds > 0)
      running.push_back(r);
  }
  const auto& pictures = LiveViewContext().PictureFolder;
  const QStringList kept =
      MoveDeviceFolders(DeviceFolderParents(TDiskServer::Instance().GetRecordOptions(),
                                            pictures ? pictures() : QString()),
                        oldName, device->GetDeviceName());
  for (const RUNNING& r : running) {
    if (!r.file.isEmpty())
      StartNextRecordFile(r.channel, device, r.file);
    if (r.alarmSeconds > 0)
      StartAlarmRecording(r.channel->GetGlobalID(), r.alarmSeconds);
  }
  return kept;
}

void RestartAllRecordings() {
  for (CIDevice* channel : ChannelsBy(&TDeviceCache::GetRecordingChannels)) {
    CIDevice* parent = ParentOf(channel);
    const long number = NumberOf(channel);
    // A record state that a late report set again is no running recording.
    if (parent->IsRecording(number))
      RestartRecordFile(channel->GetGlobalID(), parent->GetRecordPath(number).toUtf8());
  }
}

void CheckRecordFileLength() {
  const std::int64_t now = Clock::instance().tickMs();
  for (CIDevice* channel : ChannelsBy(&TDeviceCache::GetRecordingChannels)) {
    CIDevice* parent = ParentOf(channel);
    const long number = NumberOf(channel);
    const auto length = RecordLengths().find(channel->GetGlobalID());
    const int seconds = length != RecordLengths().end()
                            ? length->second
                            : TDiskServer::Instance().GetRecordOptions().SwitchTime * 60;
    if (parent->IsRecording(number) &&
        IsRecordFileDue(now, std::int64_t(parent->GetBeginRecTime(number)), seconds))
      RestartRecordFile(channel->GetGlobalID(), parent->GetRecordPath(number).toUtf8());
  }
}

void StartAlarmRecording(unsigned long id, int seconds) {
  CIDevice* channel = ChannelOfId(id);
  if (!channel)
    return;
  CIDevice* parent = ParentOf(channel);
  const long number = NumberOf(channel);
  if (parent->IsAlarmRecording(number) || parent->GetAlarmRecordState(number)) {
    ShowInfo(parent, DeviceDetail(60115, parent));
    return;
  }
  const QString folder = TDiskServer::Instance().AllocRecordPath(
      parent->GetDeviceName(), parent->GetHostName(), parent->GetRTSPPort(), kRecordKindAlarm);
  if (folder.isEmpty()) {
    Report(parent,
           FormatText(u"%s:%s %s(%s_%d)", OperationText(60106), OperationText(40005),
                      parent->GetDeviceName(), parent->GetHostName(), int(parent->GetRTSPPort())));
    return;
  }
  const QString file = NewRecordFile(folder, number, parent);
  DebugTrace(u"StartAlarmRecord:%s duration = %d\n", file, seconds);
  CreatePathDirectories(file);
  if (file.isEmpty() || parent->StartAlarmRecord(file, seconds, number) != 1) {
    if (StartFailureDue(file, parent, 60106))
      Report(parent, DeviceDetail(60106, parent));
    return;
  }
  AlarmDurations()[id] = seconds;
  CutAlarms().erase(id);
  SetDeviceChannelFlag(parent->GetGlobalID(), int(number), kRecordFieldAlarm, 1);
  SetWindowRecording(channel, 1);
  Report(parent, DeviceDetail(60104, parent));
}

void StopExpiredAlarmRecords() {
  const std::int64_t now = Clock::instance().tickMs();
  for (CIDevice* channel : ChannelsBy(&TDeviceCache::GetAlarmRecordingChannels)) {
    CIDevice* parent = ParentOf(channel);
    const auto duration = AlarmDurations().find(channel->GetGlobalID());
    if (duration != AlarmDurations().end() &&
        IsRecordFileDue(now, std::int64_t(parent->GetBeginAlarmRecTime(NumberOf(channel))),
                        duration->second))
      OnAlarmRecordFinished(channel->GetGlobalID());
  }
}

void OnRecordBegin(unsigned long id, const QString& file) {
  CIDevice* channel = ChannelOfId(id);
  if (!channel)
    return;
  // A cause told of is told again once it stops a recording after this one began.
  Notices().Began(file, ParentOf(channel)->GetDeviceGuid());
  ChangeChIcon(kChannelRecording, channel, 1);
  Report(ParentOf(channel), DeviceDetail(60102, ParentOf(channel)) + file);
}

void OnRemoteRecording(unsigned long id, int start, const QString& closed, const QString& file,
                       int result) {
  CIDevice* channel = ChannelOfId(id);
  if (!channel)
    return;
  CIDevice* parent = ParentOf(channel);
  const long number = NumberOf(channel);
  const QString folder = QFileInfo(file).path();
  if (!start || result == 1) {
    if (!closed.isEmpty())
      RecordingStopped(channel, parent, closed, QFileInfo(closed).path());
    if (!start)
      return;
    if (parent->GetRecordState(number) == RECORD_STOPPED)
      parent->SetRecordState(RECORD_RUNNING, number);
    RecordLengths()[id] = TDiskServer::Instance().GetRecordOptions().SwitchTime * 60;
    Suspended().erase(id);
  } else if (!StartFailureDue(file, parent, 60103)) {
    return;
  }
  const int code = result == 1 ? 60101 : 60103;
  WriteLog(parent, FormatText(u"%s %s:%s", OperationText(code), parent->GetDeviceName(), file));
  ShowInfo(parent, RecordPopupText(OperationText(code), folder));
}

void OnAlarmRecordBegin(unsigned long id) {
  if (CIDevice* channel = ChannelOfId(id))
    Report(ParentOf(channel), DeviceDetail(60105, ParentOf(channel)));
}

void OnAlarmRecordFinished(unsigned long id) {
  CIDevice* channel = ChannelOfId(id);
  if (!channel)
    return;
  CIDevice* parent = ParentOf(channel);
  const long number = NumberOf(channel);
  parent->StopAlarmRecord(number);
  AlarmDurations().erase(id);
  // The window's record mark stays while the channel's normal recording runs on.
  if (!parent->IsRecording(number))
    SetWindowRecording(channel, 0);
  Report(parent, DeviceDetail(60114, parent));
}

namespace {

// A stop is told once for its cause in its place: the disk or folder, or the channel's device.
bool FirstOfCause(const QString& cause, RecordStop why, const CIDevice* parent) {
  return Notices().Tell(cause.isEmpty() ? parent->GetDeviceGuid() : cause,
                        QString::number(int(why)));
}

// "(reason)" after a stop's file: the operator tells it from a stop of their own.
QString Reason(RecordStop why) { return " (" + OperationText(int(why)) + ')'; }

void SuspendNormal(CIDevice* channel, CIDevice* parent, const QString& cause, RecordStop why,
                   const QString& file) {
  const long number = NumberOf(channel);
  // A write error has closed the file already: the adapter no longer knows its name.
  const QString path = file.isEmpty() ? parent->GetRecordPath(number) : file;
  parent->StopRecord(number);
  parent->SetRecordState(RECORD_STOPPED, number);
  RecordLengths().erase(channel->GetGlobalID());
  Suspended()[channel->GetGlobalID()] = Clock::instance().tickMs();
  ChangeChIcon(kChannelRecording, channel, 0);
  SetWindowRecording(channel, 0);
  if (FirstOfCause(cause, why, parent))
    Report(parent, FormatText(u"%s %s( %s_%d):%s", OperationText(60113), parent->GetDeviceName(),
                              parent->GetHostName(), int(parent->GetRTSPPort()), path) +
                       Reason(why));
}

// An alarm recording cut short waits to go on as one for the rest of its duration.
void SuspendAlarm(CIDevice* channel, CIDevice* parent, const QString& cause, RecordStop why,
                  const QString& file) {
  const unsigned long id = channel->GetGlobalID();
  const long number = NumberOf(channel);
  const auto duration = AlarmDurations().find(id);
  const std::int64_t now = Clock::instance().tickMs();
  if (duration != AlarmDurations().end())
    CutAlarms()[id] = {std::int64_t(parent->GetBeginAlarmRecTime(number)) +
                           std::int64_t(duration->second) * 1000,
                       now};
  AlarmDurations().erase(id);
  parent->StopAlarmRecord(number);
  if (parent->GetRecordState(number) == RECORD_STOPPED)
    SetWindowRecording(channel, 0);
  if (FirstOfCause(cause, why, parent))
    Report(parent,
           DeviceDetail(60106, parent) + (file.isEmpty() ? QString() : ':' + file) + Reason(why));
}

} // namespace

void SuspendRecording(CDeviceBase* object, const QString& cause, RecordStop why,
                      const QString& file) {
  auto* channel = dynamic_cast<CIDevice*>(object);
  if (!channel)
    return;
  CIDevice* parent = ParentOf(channel);
  const long number = NumberOf(channel);
  if (parent->GetAlarmRecordState(number))
    SuspendAlarm(channel, parent, cause, why, QString());
  // Only a normal recording that ran goes on as one: an alarm recording is no reason to record.
  if (parent->GetRecordState(number) != RECORD_STOPPED || parent->IsRecording(number))
    SuspendNormal(channel, parent, cause, why, file);
}

void OnRecordWriteError(unsigned long id, const QString& file) {
  CIDevice* channel = ChannelOfId(id);
  if (!channel || !ParentOf(channel)->IsRecording(NumberOf(channel)))
    return;
  SuspendNormal(channel, ParentOf(channel), CauseOf(file), RecordStop::WriteError, file);
}

void OnAlarmRecordWriteError(unsigned long id, const QString& file) {
  CIDevice* channel = ChannelOfId(id);
  if (!channel || !ParentOf(channel)->GetAlarmRecordState(NumberOf(channel)))
    return;
  SuspendAlarm(channel, ParentOf(channel), CauseOf(file), RecordStop::WriteError, file);
}

bool IsRecordingSuspended(unsigned long id) { return Suspended().count(id) != 0; }

bool DiskCanRecord() {
  const QString disk = TDiskServer::Instance().GetCurrentDisk();
  return QFileInfo(disk).isWritable() &&
         GetDiskFreeMB(disk) > TDiskServer::Instance().GetRecordOptions().ResSize;
}

namespace {

// A cut alarm recording whose duration passed has ended; one whose channel plays again goes on
// for the rest of it.
void ResumeCutAlarms(std::int64_t now) {
  std::vector<std::pair<unsigned long, int>> due;
  for (auto cut = CutAlarms().begin(); cut != CutAlarms().end();) {
    CIDevice* channel = ChannelOfId(cut->first);
    if (!channel || now >= cut->second.endsAt) {
      if (channel)
        Report(ParentOf(channel), DeviceDetail(60114, ParentOf(channel)));
      cut = CutAlarms().erase(cut);
      continue;
    }
    if (now - cut->second.lastTry >= kResumeRetryMs && ChannelSends(channel)) {
      cut->second.lastTry = now;
      if (DiskCanRecord())
        due.emplace_back(cut->first, int((cut->second.endsAt - now + 999) / 1000));
    }
    ++cut;
  }
  for (const auto& [id, seconds] : due) {
    CutAlarms().erase(id);
    StartAlarmRecording(id, seconds);
  }
}

} // namespace

void ResumeSuspendedRecordings() {
  if (TDiskServer::Instance().IsMakingRoom())
    return; // the next tick finds the room
  const std::set<unsigned long> waiting = WaitingForRoom();
  for (unsigned long id : waiting) {
    if (CIDevice* channel = ChannelOfId(id))
      SetLocalRecording(channel, 1);
    else
      WaitingForRoom().erase(id);
  }
  const std::int64_t now = Clock::instance().tickMs();
  std::vector<CIDevice*> due;
  for (auto& [id, lastTry] : Suspended()) {
    CIDevice* channel = ChannelOfId(id);
    if (!channel || now - lastTry < kResumeRetryMs)
      continue;
    const long number = NumberOf(channel);
    if (!ChannelSends(channel) || ParentOf(channel)->IsRecording(number))
      continue;
    lastTry = now;
    if (DiskCanRecord())
      due.push_back(channel);
  }
  for (CIDevice* channel : due)
    SetLocalRecording(channel, 1);
  ResumeCutAlarms(now);
}
