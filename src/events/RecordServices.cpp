#include "events/RecordServices.h"

#include "device/DeviceCache.h"
#include "device/DeviceEventText.h"
#include "device/DeviceIndex.h"
#include "device/IDevice.h"
#include "device/LinkNotices.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/tree/TreeNodeOps.h"
#include "events/ActionServer.h"
#include "events/ChannelLoop.h"
#include "events/DeviceFolders.h"
#include "events/DiskRules.h"
#include "events/DiskServer.h"
#include "events/LinkagePlans.h"
#include "events/RecordJournal.h"
#include "events/RecordNames.h"
#include "events/RecordNotices.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/FileSystem.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "liveview/LiveViewContext.h"
#include "liveview/VideoPViewDlg.h"
#include "platform/Clock.h"
#include "platform/Format.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>

namespace {

constexpr int kLogTypeLive = 6;
constexpr int kLogRecording = 60002;
constexpr int kOpRecordFramesLost = 60119;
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
// The alarm file each channel writes: the adapters keep only the normal one's name.
std::map<unsigned long, QString>& AlarmFiles() {
  static std::map<unsigned long, QString> files;
  return files;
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
// The record files that have their start row and not yet their stop row, with their channel
// (GlobalID) and kind. Only these get a stop row: a close reported twice, or before its start was
// told, writes none.
struct OpenFile {
  unsigned long id = 0;
  bool alarm = false;
  bool begun = false; // its first frame is written
  bool told = true;   // its start was shown: its first frame is too
  JournalFile journal; // what its stop row names, should the run end without writing it
};
std::map<QString, OpenFile>& OpenFiles() {
  static std::map<QString, OpenFile> open;
  return open;
}
// The open files as the next start finds them, should this run end without closing them.
void SaveOpenFiles() {
  std::vector<JournalFile> files;
  for (const auto& [file, of] : OpenFiles())
    files.push_back(of.journal);
  RecordJournal().Save(files);
}
void OpenFileStarted(const QString& file, unsigned long id, bool alarm, bool tell,
                     const CIDevice* parent) {
  OpenFiles()[file] = {id,
                       alarm,
                       false,
                       tell,
                       {file, alarm, parent->GetDeviceName(), parent->GetHostName(),
                        int(parent->GetRTSPPort()), Clock::instance().now()}};
  SaveOpenFiles();
}
bool OpenFileStopped(const QString& file) {
  if (OpenFiles().erase(file) == 0)
    return false;
  SaveOpenFiles();
  return true;
}
// A stop reported on the device's thread before the file's start was told here (a remote start
// that a cut or the remote stop closed at once): written right after the start row. Files whose
// stop row was written are remembered for a while, so that a late second report writes nothing.
struct EarlyStop {
  RecordStop why;
  QString scope;
  bool notice;
  std::int64_t at; // Clock ticks
};
constexpr std::int64_t kEarlyStopMs = 60000;
std::map<QString, EarlyStop>& EarlyStops() {
  static std::map<QString, EarlyStop> early;
  return early;
}
std::map<QString, std::int64_t>& StoppedFiles() {
  static std::map<QString, std::int64_t> stopped;
  return stopped;
}
void ForgetOld(std::map<QString, EarlyStop>& early, std::map<QString, std::int64_t>& stopped) {
  const std::int64_t now = Clock::instance().tickMs();
  std::erase_if(early, [now](const auto& e) { return now - e.second.at > kEarlyStopMs; });
  std::erase_if(stopped, [now](const auto& e) { return now - e.second > kEarlyStopMs; });
}
// Whether the file's stop row is due now; a stop of a file not yet told started waits for it.
bool StopDue(const QString& file, RecordStop why, const QString& scope, bool notice) {
  ForgetOld(EarlyStops(), StoppedFiles());
  const std::int64_t now = Clock::instance().tickMs();
  if (OpenFileStopped(file)) {
    StoppedFiles()[file] = now;
    return true;
  }
  if (!StoppedFiles().count(file))
    EarlyStops().try_emplace(file, EarlyStop{why, scope, notice, now});
  return false;
}

// The starts whose device has not yet answered for their stream: their start rows wait for the
// answer or the first frame, so that a start the device refuses ends as a refused start does, with
// no file and no rows of one.
struct PendingStart {
  unsigned long id = 0;
  bool alarm = false;
  QString folder;
  bool tell = true;
};
std::map<QString, PendingStart>& PendingStarts() {
  static std::map<QString, PendingStart> pending;
  return pending;
}

// A file whose folders moved keeps its place in the ledger under its new path.
void MoveOpenFile(const QString& from, const QString& to) {
  if (from == to)
    return;
  if (const auto open = OpenFiles().find(from); open != OpenFiles().end()) {
    OpenFile kept = open->second;
    kept.journal.file = to;
    OpenFiles().erase(open);
    OpenFiles()[to] = kept;
    SaveOpenFiles();
  }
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

// An operation on the parent device, and what it concerns.
QString DeviceDetail(int code, const CIDevice* parent, const QString& detail = {}) {
  return DeviceEventText(OperationText(code), parent, detail);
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

// When the entry that no disk has room was written last, seconds.
std::optional<std::int64_t>& NoDiskEntryWritten() {
  static std::optional<std::int64_t> written;
  return written;
}

// The schedule asks again every 2 s a channel while no disk has room: the entry saying so is
// written as often as the disk-full alarm passes, not at every try nor for every channel; the
// cause is the want of a disk, which the disk-full alarm has no channel for either. A clock set
// back writes it again.
bool NoDiskEntryDue() {
  const std::int64_t now = Clock::instance().now().toSecsSinceEpoch();
  std::optional<std::int64_t>& last = NoDiskEntryWritten();
  if (last && now >= *last && now - *last < kAlarmThrottleSeconds)
    return false;
  last = now;
  return true;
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

// "(cause)" after a stop's file: the operator tells it from a stop of their own.
QString Reason(RecordStop why) { return " (" + RecordStopText(why) + ')'; }

// The stops the operator asked for (or his schedule, his remote command) are told each, with the
// folder and file in the pop-up; a cause that stops many files at once (a disk, a device, the
// day, the program) once in its scope (the disk or folder, else the device). A disk move has told
// of itself already.
bool OwnStop(RecordStop why) {
  return why == RecordStop::Schedule || why == RecordStop::Operator ||
         why == RecordStop::WindowClosed || why == RecordStop::Remote;
}
bool StopNoticeDue(RecordStop why, const QString& scope, const CIDevice* parent) {
  if (OwnStop(why) || why == RecordStop::AlarmEnd)
    return true;
  if (why == RecordStop::DiskMove)
    return false;
  // A lost link is one cause with the device's own report of it, whichever tells it first.
  if (why == RecordStop::LinkLost)
    return LinkLossNoticeDue(parent);
  return Notices().Tell(scope.isEmpty() ? parent->GetDeviceGuid() : scope,
                        QString::number(int(why)));
}

// A stop of a file whose start waits for the device's answer: a file that got frames has its
// start row first; one that got none is gone, and neither row is written (false).
bool StartToldBeforeStop(const QString& file);

// The stop row of a normal record file, and its notice. No file, no row.
void TellNormalStopped(CIDevice* parent, const QString& file, RecordStop why,
                       const QString& scope = {}, bool notice = true) {
  if (!StartToldBeforeStop(file))
    return;
  if (file.isEmpty() || !StopDue(file, why, scope, notice))
    return;
  const bool own = OwnStop(why);
  const QString detail = (own ? NamedEventText(OperationText(60113), parent->GetDeviceName(), file)
                              : DeviceDetail(60113, parent, file)) +
                         Reason(why);
  WriteLog(parent, detail);
  if (notice && StopNoticeDue(why, scope, parent))
    ShowInfo(parent, own ? RecordPopupText(OperationText(60113), file) : detail);
}

// The stop row of an alarm record file (an adapter that names its own file: none to name), and
// its notice.
void TellAlarmStopped(CIDevice* parent, const QString& file, RecordStop why,
                      const QString& scope = {}, bool notice = true) {
  if (!StartToldBeforeStop(file))
    return;
  if (!file.isEmpty() && !OpenFileStopped(file))
    return;
  const QString detail = DeviceDetail(60114, parent, file) + Reason(why);
  WriteLog(parent, detail);
  if (notice && StopNoticeDue(why, scope, parent))
    ShowInfo(parent, detail);
}

// The row of a normal recording's start (60101) or failed start (60103), and its notice: a file
// that began names itself in the notice, so that channels started one after the other are told
// apart; a failure names the folder, and is told once for its cause.
void TellNormalStart(unsigned long id, CIDevice* parent, int code, const QString& file,
                     const QString& folder, bool tell) {
  WriteLog(parent, NamedEventText(OperationText(code), parent->GetDeviceName(), file));
  if (code == 60101)
    OpenFileStarted(file, id, false, tell, parent);
  if (tell)
    ShowInfo(parent, RecordPopupText(OperationText(code), code == 60101 ? file : folder));
  if (const auto early = EarlyStops().find(file); code == 60101 && early != EarlyStops().end()) {
    const EarlyStop stop = early->second;
    EarlyStops().erase(early);
    TellNormalStopped(parent, file, stop.why, stop.scope, stop.notice);
  }
}

// Closes the alarm file the channel writes, with its row.
void CloseAlarm(CIDevice* channel, CIDevice* parent, RecordStop why) {
  const unsigned long id = channel->GetGlobalID();
  const long number = NumberOf(channel);
  if (!parent->IsAlarmRecording(number) && !parent->GetAlarmRecordState(number))
    return;
  AlarmDurations().erase(id);
  parent->StopAlarmRecord(number);
  TellAlarmStopped(parent, AlarmFiles()[id], why);
  AlarmFiles().erase(id);
}

void StartLocalRecording(CIDevice* channel, CIDevice* parent, const QString& folder,
                         bool tell = true) {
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
    if (!NoDiskEntryDue())
      return;
    const QString detail =
        DeviceEventText(OperationText(60103) + u' ' + OperationText(40005), parent);
    WriteLog(parent, detail);
    // No folder to show: the pop-up says why, as the log does, once until a recording began on
    // the disk.
    if (Notices().Tell(TDiskServer::Instance().GetCurrentDisk(),
                       QString::number(int(RecordStop::DiskFull))))
      ShowInfo(parent, detail);
    return;
  }
  const long number = NumberOf(channel);
  // A start while a file runs (a schedule changed under it) ends that file first.
  if (const QString running = parent->GetRecordPath(number); !running.isEmpty()) {
    parent->CutRecord(number);
    TellNormalStopped(parent, running, RecordStop::Cut);
  }
  const QString file = NewRecordFile(folder, number, parent);
  CreatePathDirectories(file);
  const int seconds = TDiskServer::Instance().GetRecordOptions().SwitchTime * 60;
  const int started = file.isEmpty() ? 0 : parent->StartRecord(file, seconds, number);
  const int code = started == 1 || started == CIDevice::kRecordStartAsked ? 60101 : 60103;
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
  if (code != 60101)
    RecordLengths().erase(channel->GetGlobalID()); // nothing runs on
  SetWindowRecording(channel, code == 60101 ? 1 : 0);
  ChangeChIcon(kChannelRecording, channel, 0); // on when the adapter reports the file
  if (code == 60103 && !StartFailureDue(file, parent, code))
    return;
  if (started == CIDevice::kRecordStartAsked)
    PendingStarts()[file] = {channel->GetGlobalID(), false, folder, tell};
  else
    TellNormalStart(channel->GetGlobalID(), parent, code, file, folder, tell);
}

// The start of a normal recording in the folder its disk gives now.
void StartInRecordFolder(CIDevice* channel, bool tell) {
  CIDevice* parent = ParentOf(channel);
  StartLocalRecording(
      channel, parent,
      TDiskServer::Instance().AllocRecordPath(parent->GetDeviceName(), parent->GetHostName(),
                                              parent->GetRTSPPort(), kRecordKindNormal),
      tell);
}

// The marks and the row of a normal recording that stopped, its file path (empty: none ran).
// The window's mark stays while an alarm recording runs on.
void RecordingStopped(CIDevice* channel, CIDevice* parent, const QString& path, RecordStop why) {
  const long number = NumberOf(channel);
  parent->SetRecordState(RECORD_STOPPED, number);
  RecordLengths().erase(channel->GetGlobalID());
  Suspended().erase(channel->GetGlobalID());
  WaitingForRoom().erase(channel->GetGlobalID());
  ChangeChIcon(kChannelRecording, channel, 0);
  if (!parent->GetAlarmRecordState(number))
    SetWindowRecording(channel, 0);
  TellNormalStopped(parent, path, why);
}

void StopLocalRecording(CIDevice* channel, CIDevice* parent, RecordStop why) {
  const long number = NumberOf(channel);
  const QString path = parent->GetRecordPath(number);
  parent->StopRecord(number);
  LiveViewContext().RecordAllFlag = 0;
  RecordingStopped(channel, parent, path, why);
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
void StartNextRecordFile(CIDevice* channel, CIDevice* parent, const QString& finishedFile,
                         RecordStop why) {
  const QTime now = Clock::instance().now().time();
  DebugTrace(u"[%02d:%02d:%02d] %s\n ", now.hour(), now.minute(), now.second(), finishedFile);
  TellNormalStopped(parent, finishedFile, why);
  ChangeChIcon(kChannelRecording, channel, 0);
  SetWindowRecording(channel, 0);
  StartInRecordFolder(channel, why != RecordStop::DiskMove);
}

// Where a file of the device lies after its folders moved from the old name's to the new one's:
// in the new folder, under the name the move gave it, unless it stayed.
QString MovedRecordFile(const QString& file, const QStringList& parents, const QString& oldName,
                        const QString& newName, const QStringList& kept,
                        const std::map<QString, QString>& renamed) {
  const QString clean = QDir::cleanPath(file);
  if (const auto moved = renamed.find(clean); moved != renamed.end())
    return moved->second;
  for (const QString& parent : parents) {
    const QString from = parent + u'/' + DeviceFolderName(oldName) + u'/';
    if (!clean.startsWith(from))
      continue;
    for (const QString& stayed : kept)
      if (clean == stayed || clean.startsWith(stayed + u'/'))
        return file;
    return parent + u'/' + DeviceFolderName(newName) + u'/' + clean.mid(from.size());
  }
  return file;
}

QStringList PresentDeviceFolderParents() {
  const auto& pictures = LiveViewContext().PictureFolder;
  return DeviceFolderParents(TDiskServer::Instance().GetRecordOptions(),
                             pictures ? pictures() : QString());
}

} // namespace

QString RecordStopText(RecordStop why) {
  switch (why) {
  case RecordStop::LinkLost:
  case RecordStop::DiskFull:
  case RecordStop::WriteError: return OperationText(int(why));
  default: return GetLanText(int(why));
  }
}

void SetLocalRecording(CDeviceBase* object, int start, RecordStop why) {
  auto* channel = dynamic_cast<CIDevice*>(object);
  if (!channel)
    return;
  CIDevice* parent = ParentOf(channel);
  const QString folder = TDiskServer::Instance().AllocRecordPath(
      parent->GetDeviceName(), parent->GetHostName(), parent->GetRTSPPort(), kRecordKindNormal);
  if (start)
    StartLocalRecording(channel, parent, folder);
  else
    StopLocalRecording(channel, parent, why);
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
    SetLocalRecording(channel, 0, RecordStop::Schedule);
}

void RestartRecordFile(unsigned long id, const QByteArray& finishedFile, RecordStop why) {
  CIDevice* channel = ChannelOfId(id);
  if (!channel)
    return;
  CIDevice* parent = ParentOf(channel);
  // A stop is told with its file: a channel that had none has nothing to cut, only to start.
  if (finishedFile.isEmpty() && !parent->IsRecording(NumberOf(channel))) {
    StartInRecordFolder(channel, why != RecordStop::DiskMove);
    return;
  }
  // The file the adapter finished, or the one it writes now, which this cut ends.
  QString finished = QString::fromUtf8(finishedFile);
  if (finished.isEmpty())
    finished = parent->GetRecordPath(NumberOf(channel));
  parent->CutRecord(NumberOf(channel));
  StartNextRecordFile(channel, parent, finished, why);
}

QString OccupiedDeviceFolder(const QString& name, const QString& host, int port) {
  if (host.isEmpty())
    return DeviceFolderWithFiles(PresentDeviceFolderParents(), name);
  const QString place = host + u'_' + QString::number(port);
  return DeviceFolderWithFiles(
      PresentDeviceFolderParents(), name,
      [&place](const QString& folder, const QStringList& files) {
        QStringList rows;
        for (db::Recordset rs = OpenRecordset(
                 QStringLiteral("SELECT DETAIL FROM [Log] where instr(DETAIL, ?) > 0"),
                 {QString(folder + u'/')});
             !rs.IsEOF(); rs.MoveNext())
          rows << rs.Field(QStringLiteral("DETAIL")).toString();
        return RecordedOnlyBy(place, folder, files, rows);
      });
}

QStringList MoveRenamedDeviceFolders(CDeviceBase* object, const QString& oldName) {
  auto* device = dynamic_cast<CIDevice*>(object);
  if (!device || DeviceFolderName(oldName) == DeviceFolderName(device->GetDeviceName()))
    return {};
  struct RUNNING {
    CIDevice* channel;
    QString file;         // the normal file cut, or empty
    QString alarmFile;    // the alarm file closed, or empty
    int alarmSeconds = 0; // what the alarm recording had left, or 0
  };
  std::vector<RUNNING> running;
  for (int i = 0; i < int(std::min<long>(device->GetChannelCount(), kMaxChannels)); ++i) {
    CIDevice* channel = device->GetSubChannel(i);
    if (!channel)
      continue;
    const long number = NumberOf(channel);
    RUNNING r{channel, {}, {}, 0};
    if (device->IsRecording(number)) {
      r.file = device->GetRecordPath(number);
      device->CutRecord(number); // the frames wait for the next file, as at a file's length
    }
    if (device->IsAlarmRecording(number) && AlarmDurations().count(channel->GetGlobalID()) != 0) {
      const unsigned long id = channel->GetGlobalID();
      const std::int64_t endsAt = std::int64_t(device->GetBeginAlarmRecTime(number)) +
                                  std::int64_t(AlarmDurations()[id]) * 1000;
      r.alarmSeconds =
          int(std::max<std::int64_t>(1, (endsAt - Clock::instance().tickMs() + 999) / 1000));
      r.alarmFile = AlarmFiles()[id];
      AlarmDurations().erase(id);
      AlarmFiles().erase(id);
      device->StopAlarmRecord(number);
    }
    if (!r.file.isEmpty() || r.alarmSeconds > 0)
      running.push_back(r);
  }
  const QStringList parents = PresentDeviceFolderParents();
  const QString newName = device->GetDeviceName();
  std::map<QString, QString> renamed;
  const QStringList kept = MoveDeviceFolders(parents, oldName, newName, &renamed);
  // The rows name the files where they lie now.
  for (const RUNNING& r : running) {
    if (!r.file.isEmpty()) {
      const QString moved = MovedRecordFile(r.file, parents, oldName, newName, kept, renamed);
      MoveOpenFile(r.file, moved);
      StartNextRecordFile(r.channel, device, moved, RecordStop::Rename);
    }
    if (r.alarmSeconds > 0) {
      const QString moved = MovedRecordFile(r.alarmFile, parents, oldName, newName, kept, renamed);
      MoveOpenFile(r.alarmFile, moved);
      TellAlarmStopped(device, moved, RecordStop::Rename);
      StartAlarmRecording(r.channel->GetGlobalID(), r.alarmSeconds);
    }
  }
  return kept;
}

namespace {

void StartAlarm(unsigned long id, int seconds, bool tell);

// The alarm files left on a disk the check moved away from go on on the current one for the rest
// of their time, from the frame after the last one (a cut); told by the move, logged each.
void MoveAlarmFiles() {
  const QString current = TDiskServer::Instance().GetCurrentDisk();
  const std::map<unsigned long, QString> running = AlarmFiles();
  for (const auto& [id, file] : running) {
    CIDevice* channel = ChannelOfId(id);
    const auto duration = AlarmDurations().find(id);
    if (!channel || duration == AlarmDurations().end() || file.isEmpty() ||
        DiskOf(file) == current)
      continue;
    CIDevice* parent = ParentOf(channel);
    const long number = NumberOf(channel);
    if (!parent->IsAlarmRecording(number))
      continue;
    const std::int64_t endsAt = std::int64_t(parent->GetBeginAlarmRecTime(number)) +
                                std::int64_t(duration->second) * 1000;
    const int seconds =
        int(std::max<std::int64_t>(1, (endsAt - Clock::instance().tickMs() + 999) / 1000));
    AlarmDurations().erase(duration);
    AlarmFiles().erase(id);
    parent->CutAlarmRecord(number);
    TellAlarmStopped(parent, file, RecordStop::DiskMove);
    StartAlarm(id, seconds, false);
  }
}

} // namespace

void RestartAllRecordings(RecordStop why) {
  for (CIDevice* channel : ChannelsBy(&TDeviceCache::GetRecordingChannels)) {
    CIDevice* parent = ParentOf(channel);
    const long number = NumberOf(channel);
    // A record state that a late report set again is no running recording.
    if (!parent->IsRecording(number))
      continue;
    const QString file = parent->GetRecordPath(number);
    // A file that a full disk handed over already lies on the new disk.
    if (why == RecordStop::DiskMove && !file.isEmpty() &&
        DiskOf(file) == TDiskServer::Instance().GetCurrentDisk())
      continue;
    RestartRecordFile(channel->GetGlobalID(), file.toUtf8(), why);
  }
  if (why != RecordStop::DiskMove)
    return;
  MoveAlarmFiles();
  // The recordings that wait for a disk go on with the others, not at their next try.
  for (auto& [id, lastTry] : Suspended())
    lastTry = Clock::instance().tickMs() - kResumeRetryMs;
  ResumeSuspendedRecordings();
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

namespace {

// The row of an alarm recording's start, and its notice unless a full disk handed it over.
void TellAlarmStart(unsigned long id, CIDevice* parent, const QString& file, bool tell) {
  const QString detail = DeviceDetail(60104, parent, file);
  if (!file.isEmpty())
    OpenFileStarted(file, id, true, tell, parent);
  if (tell)
    Report(parent, detail);
  else
    WriteLog(parent, detail);
}

void TellAlarmStartFailed(CIDevice* parent, const QString& file) {
  if (StartFailureDue(file, parent, 60106))
    Report(parent, DeviceDetail(60106, parent));
}

// tell: the start is shown in the pop-up too (not when a full disk handed it over).
void StartAlarm(unsigned long id, int seconds, bool tell) {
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
    // No disk has room: told once for the disk as any recording's stop there is, and the alarm
    // records the rest of its time once one has.
    const QString detail = DeviceEventText(
        OperationText(60106) + QStringLiteral(": ") + OperationText(40005), parent);
    WriteLog(parent, detail);
    if (Notices().Tell(TDiskServer::Instance().GetCurrentDisk(),
                       QString::number(int(RecordStop::DiskFull))))
      ShowInfo(parent, detail);
    const std::int64_t now = Clock::instance().tickMs();
    CutAlarms().try_emplace(id, CutAlarm{now + std::int64_t(seconds) * 1000, now});
    return;
  }
  const QString file = NewRecordFile(folder, number, parent);
  DebugTrace(u"StartAlarmRecord:%s duration = %d\n", file, seconds);
  CreatePathDirectories(file);
  const int started = file.isEmpty() ? 0 : parent->StartAlarmRecord(file, seconds, number);
  if (started != 1 && started != CIDevice::kRecordStartAsked) {
    TellAlarmStartFailed(parent, file);
    return;
  }
  AlarmDurations()[id] = seconds;
  AlarmFiles()[id] = file;
  CutAlarms().erase(id);
  SetDeviceChannelFlag(parent->GetGlobalID(), int(number), kRecordFieldAlarm, 1);
  SetWindowRecording(channel, 1);
  if (started == CIDevice::kRecordStartAsked)
    PendingStarts()[file] = {id, true, folder, tell};
  else
    TellAlarmStart(id, parent, file, tell);
}

// The device answered for the stream of a start that did not wait: a stream opened, or a file
// that got frames meanwhile, has its start told now; a refusal ends the recording as a start the
// device refuses ends.
void TellStartAnswered(const QString& file, bool opened) {
  const auto found = PendingStarts().find(file);
  if (found == PendingStarts().end())
    return; // told already: its first frame, or its stop
  const PendingStart pending = found->second;
  PendingStarts().erase(found);
  CIDevice* channel = ChannelOfId(pending.id);
  if (!channel)
    return;
  CIDevice* parent = ParentOf(channel);
  const long number = NumberOf(channel);
  if (opened || QFileInfo::exists(file)) {
    if (pending.alarm)
      TellAlarmStart(pending.id, parent, file, pending.tell);
    else
      TellNormalStart(pending.id, parent, 60101, file, pending.folder, pending.tell);
    return;
  }
  if (pending.alarm) {
    AlarmDurations().erase(pending.id);
    AlarmFiles().erase(pending.id);
    if (!parent->IsRecording(number))
      SetWindowRecording(channel, 0);
    TellAlarmStartFailed(parent, file);
    return;
  }
  parent->SetRecordState(RECORD_STOPPED, number);
  RecordLengths().erase(pending.id);
  ChangeChIcon(kChannelRecording, channel, 0);
  if (!parent->GetAlarmRecordState(number) && !parent->IsAlarmRecording(number))
    SetWindowRecording(channel, 0);
  if (StartFailureDue(file, parent, 60103))
    TellNormalStart(pending.id, parent, 60103, file, pending.folder, pending.tell);
}

bool StartToldBeforeStop(const QString& file) {
  if (file.isEmpty() || !PendingStarts().count(file))
    return true;
  if (!QFileInfo::exists(file)) {
    PendingStarts().erase(file);
    return false;
  }
  TellStartAnswered(file, true);
  return true;
}

} // namespace

void StartAlarmRecording(unsigned long id, int seconds) { StartAlarm(id, seconds, true); }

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
  TellStartAnswered(file, true);
  bool told = true;
  if (const auto open = OpenFiles().find(file); open != OpenFiles().end()) {
    open->second.begun = true;
    told = open->second.told;
  }
  const CIDevice* parent = ParentOf(channel);
  for (const QString& scope : Notices().Began(file, parent->GetDeviceGuid()))
    DebugTrace(u"Notice cause over: %s\n",
               scope == parent->GetDeviceGuid() ? parent->GetDeviceName() : scope);
  ChangeChIcon(kChannelRecording, channel, 1);
  // A file a hand-over began (a disk move, a full disk) is told by the move, not file by file.
  if (told)
    Report(ParentOf(channel), DeviceDetail(60102, ParentOf(channel), file));
  else
    WriteLog(ParentOf(channel), DeviceDetail(60102, ParentOf(channel), file));
}

void OnRemoteRecording(unsigned long id, int start, const QString& closed, const QString& file,
                       int result) {
  CIDevice* channel = ChannelOfId(id);
  if (!channel)
    return;
  CIDevice* parent = ParentOf(channel);
  const long number = NumberOf(channel);
  const QString folder = QFileInfo(file).path();
  const bool asked = result == CIDevice::kRecordStartAsked;
  if (asked)
    result = 1;
  if (!start || result == 1) {
    if (!closed.isEmpty())
      RecordingStopped(channel, parent, closed, RecordStop::Remote);
    if (!start)
      return;
    if (parent->GetRecordState(number) == RECORD_STOPPED)
      parent->SetRecordState(RECORD_RUNNING, number);
    RecordLengths()[id] = TDiskServer::Instance().GetRecordOptions().SwitchTime * 60;
    Suspended().erase(id);
    // Marked as any recording is, so that the window's close and the exit end it with its row.
    SetWindowRecording(channel, 1);
  } else if (!StartFailureDue(file, parent, 60103)) {
    return;
  }
  if (asked)
    PendingStarts()[file] = {id, false, folder, true};
  else
    TellNormalStart(id, parent, result == 1 ? 60101 : 60103, file, folder, true);
  if (result != 1)
    return;
  // The command ran on the device's thread: a file begun here meanwhile was closed by this start
  // without its row. This start's own file, if closed already, has its stop reported on its own
  // (the remote stop, a cut), before this report or after it.
  const QString running = parent->GetRecordPath(number);
  std::vector<QString> closedMeanwhile;
  for (const auto& [open, of] : OpenFiles())
    if (of.id == id && !of.alarm && open != running && open != file)
      closedMeanwhile.push_back(open);
  for (const QString& open : closedMeanwhile)
    TellNormalStopped(parent, open, RecordStop::Remote, {}, false);
}

void OnRecordStartAnswered(const QString& file, bool opened) { TellStartAnswered(file, opened); }

void OnAlarmRecordBegin(unsigned long id, const QString& begun) {
  // A begin that comes after its file ended (cut, moved, its time over) is of no running
  // recording: that file has its rows, and the channel's present file tells its own begin.
  if (const auto running = AlarmFiles().find(id);
      !begun.isEmpty() && (running == AlarmFiles().end() || running->second != begun)) {
    DebugTrace(u"Alarm file begun after it ended: %s\n", begun);
    return;
  }
  bool told = true;
  if (const auto file = AlarmFiles().find(id); file != AlarmFiles().end()) {
    TellStartAnswered(file->second, true);
    if (const auto open = OpenFiles().find(file->second); open != OpenFiles().end()) {
      open->second.begun = true;
      told = open->second.told;
    }
  }
  if (CIDevice* channel = ChannelOfId(id)) {
    if (told)
      Report(ParentOf(channel), DeviceDetail(60105, ParentOf(channel)));
    else
      WriteLog(ParentOf(channel), DeviceDetail(60105, ParentOf(channel)));
  }
}

void OnAlarmRecordFinished(unsigned long id) {
  CIDevice* channel = ChannelOfId(id);
  if (!channel)
    return;
  CIDevice* parent = ParentOf(channel);
  const long number = NumberOf(channel);
  // A report of a file that was closed already (a cut, a stop) has its row.
  if (!parent->IsAlarmRecording(number) && !parent->GetAlarmRecordState(number) &&
      !AlarmFiles().count(id))
    return;
  parent->StopAlarmRecord(number);
  AlarmDurations().erase(id);
  // The window's record mark stays while the channel's normal recording runs on.
  if (!parent->IsRecording(number))
    SetWindowRecording(channel, 0);
  TellAlarmStopped(parent, AlarmFiles()[id], RecordStop::AlarmEnd);
  AlarmFiles().erase(id);
}

namespace {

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
  TellNormalStopped(parent, path, why, cause);
}

// An alarm recording cut short waits to go on as one for the rest of its duration; its file has
// its row now, so that nothing ends it later that did not record.
void SuspendAlarm(CIDevice* channel, CIDevice* parent, const QString& cause, RecordStop why,
                  const QString& file, bool notice = true) {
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
  TellAlarmStopped(parent, file.isEmpty() ? AlarmFiles()[id] : file, why, cause, notice);
  AlarmFiles().erase(id);
}

} // namespace

void SuspendRecording(CDeviceBase* object, const QString& cause, RecordStop why,
                      const QString& file) {
  auto* channel = dynamic_cast<CIDevice*>(object);
  if (!channel)
    return;
  CIDevice* parent = ParentOf(channel);
  const long number = NumberOf(channel);
  if (AlarmFiles().count(channel->GetGlobalID()) || parent->GetAlarmRecordState(number))
    SuspendAlarm(channel, parent, cause, why, QString());
  // Only a normal recording that ran goes on as one: an alarm recording is no reason to record.
  if (parent->GetRecordState(number) != RECORD_STOPPED || parent->IsRecording(number))
    SuspendNormal(channel, parent, cause, why, file);
}

namespace {

// A write error on a disk without room is the full disk: told as such, and once with the other
// stops the full disk makes.
RecordStop WriteErrorCause(const QString& file, const QString& cause) {
  const QString disk = DiskOf(file);
  return !disk.isEmpty() && cause == disk &&
                 GetDiskFreeMB(disk) <= TDiskServer::Instance().GetRecordOptions().ResSize
             ? RecordStop::DiskFull
             : RecordStop::WriteError;
}

} // namespace

namespace {

// The one hand-over of a record file whose write failed, normal or alarm, whichever report, kind
// or check came first. The recorder's own marks say what runs: the adapter's flags follow both
// files of a channel, so one failed file's stop must not read as the other's. The frames since
// the write that failed wait in the adapter for the next file, which begins with them: on the
// disk that takes over from a full one, or at once where the file lay for any other write error
// (a file that never got a frame goes on only when room or the folder comes back). An alarm
// recording goes on for the rest of its time; one that cannot now, when it can.
void HandOverFailedFile(unsigned long id, const QString& file, bool alarm) {
  CIDevice* channel = ChannelOfId(id);
  if (!channel)
    return;
  CIDevice* parent = ParentOf(channel);
  const long number = NumberOf(channel);
  const QString cause = CauseOf(file);
  const RecordStop why = WriteErrorCause(file, cause);
  const auto open = OpenFiles().find(file);
  const bool began = open != OpenFiles().end() && open->second.begun;
  const bool handOver = why == RecordStop::DiskFull
                            ? TDiskServer::Instance().CanTakeOverFrom(DiskOf(file))
                            : began && TDiskServer::Instance().CanTakeFile();
  // The move to the disk that takes over is the notice of a full disk.
  const bool notice = !(why == RecordStop::DiskFull && handOver);
  if (alarm) {
    const auto running = AlarmFiles().find(id);
    if (running == AlarmFiles().end() || running->second != file) {
      if (open != OpenFiles().end())
        TellAlarmStopped(parent, file, why, cause);
      return;
    }
    SuspendAlarm(channel, parent, cause, why, file, notice);
    const auto cut = CutAlarms().find(id);
    if (!handOver || cut == CutAlarms().end())
      return;
    const std::int64_t now = Clock::instance().tickMs();
    const std::int64_t endsAt = cut->second.endsAt;
    CutAlarms().erase(cut);
    if (endsAt > now)
      StartAlarm(id, int((endsAt - now + 999) / 1000), false);
    if (!AlarmFiles().count(id) && endsAt > now)
      CutAlarms()[id] = {endsAt, now};
    return;
  }
  // A stop that came first (a full disk stopping everything) found no file to name: the report
  // of the failed file ends it.
  if (!RecordLengths().count(id)) {
    if (open != OpenFiles().end())
      TellNormalStopped(parent, file, why, cause);
    return;
  }
  // A disk move may have begun the next file before this report came: the failed one only ends.
  if (const QString running = parent->GetRecordPath(number);
      !running.isEmpty() && running != file) {
    TellNormalStopped(parent, file, why, cause, why != RecordStop::DiskFull);
    return;
  }
  if (!handOver) {
    SuspendNormal(channel, parent, cause, why, file);
    return;
  }
  TellNormalStopped(parent, file, why, cause, notice);
  ChangeChIcon(kChannelRecording, channel, 0);
  StartInRecordFolder(channel, false);
  if (parent->GetRecordPath(number).isEmpty())
    SuspendNormal(channel, parent, cause, why, QString()); // waits as any that cannot write
}

} // namespace

void OnRecordFramesLost(unsigned long id) {
  CIDevice* channel = ChannelOfId(id);
  if (!channel)
    return;
  CIDevice* parent = ParentOf(channel);
  QStringList files;
  if (const QString normal = parent->GetRecordPath(NumberOf(channel)); !normal.isEmpty())
    files << normal;
  if (const auto alarm = AlarmFiles().find(id); alarm != AlarmFiles().end())
    files << alarm->second;
  if (files.isEmpty() ||
      !Notices().Tell(parent->GetDeviceGuid(), QString::number(kOpRecordFramesLost)))
    return;
  Report(parent, DeviceDetail(kOpRecordFramesLost, parent, files.join(", ")));
}

void OnRecordWriteError(unsigned long id, const QString& file) {
  HandOverFailedFile(id, file, false);
}

void OnAlarmRecordWriteError(unsigned long id, const QString& file) {
  HandOverFailedFile(id, file, true);
}

bool IsRecordingSuspended(unsigned long id) { return Suspended().count(id) != 0; }

bool AnyRecordingWaits() { return !Suspended().empty() || !WaitingForRoom().empty(); }

void ForgetToldRecordingCauses() {
  Notices().Clear();
  NoDiskEntryWritten().reset();
}

bool DiskCanRecord() { return TDiskServer::Instance().CanTakeFile(); }

namespace {

// A file whose write failed has left the device while the report of it may still be on its way:
// a close of the channel ends it here with the failure's cause, as that report would have, else
// its row goes with the report.
void EndFailedFiles(CIDevice* parent, unsigned long id) {
  std::vector<std::pair<QString, bool>> failed;
  for (const auto& [file, of] : OpenFiles())
    if (of.id == id)
      failed.emplace_back(file, of.alarm);
  for (const auto& [file, alarm] : failed) {
    const QString cause = CauseOf(file);
    if (alarm)
      TellAlarmStopped(parent, file, WriteErrorCause(file, cause), cause, false);
    else
      TellNormalStopped(parent, file, WriteErrorCause(file, cause), cause, false);
  }
}

} // namespace

void CloseChannelRecordings(CDeviceBase* object, RecordStop why) {
  auto* channel = dynamic_cast<CIDevice*>(object);
  if (!channel)
    return;
  CIDevice* parent = ParentOf(channel);
  const unsigned long id = channel->GetGlobalID();
  CloseAlarm(channel, parent, why);
  CutAlarms().erase(id);
  const long number = NumberOf(channel);
  const QString path = parent->GetRecordPath(number);
  if (!path.isEmpty() || parent->IsRecording(number)) {
    parent->StopRecord(number);
    RecordingStopped(channel, parent, path, why);
  }
  EndFailedFiles(parent, id);
  // Nothing of the channel runs on: a late report of a failed write starts nothing.
  RecordLengths().erase(id);
  Suspended().erase(id);
  WaitingForRoom().erase(id);
}

void CloseAllRecordings(RecordStop why) {
  std::vector<CIDevice*> channels = ChannelsBy(&TDeviceCache::GetRecordingChannels);
  for (CIDevice* channel : ChannelsBy(&TDeviceCache::GetAlarmRecordingChannels))
    if (std::find(channels.begin(), channels.end(), channel) == channels.end())
      channels.push_back(channel);
  for (const auto& [file, of] : OpenFiles())
    if (CIDevice* channel = ChannelOfId(of.id);
        channel && std::find(channels.begin(), channels.end(), channel) == channels.end())
      channels.push_back(channel);
  for (CIDevice* channel : channels)
    CloseChannelRecordings(channel, why);
}

namespace {

// A cut alarm recording whose duration passed has ended with the row of its cut; one whose
// channel plays again goes on for the rest of it.
// They go on quietly: their start and their cut were told, the log has the rest.
void ResumeCutAlarms(std::int64_t now) {
  std::vector<std::pair<unsigned long, int>> due;
  for (auto cut = CutAlarms().begin(); cut != CutAlarms().end();) {
    CIDevice* channel = ChannelOfId(cut->first);
    if (!channel || now >= cut->second.endsAt) {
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
    StartAlarm(id, seconds, false);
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
  // Room came for them all at once: the first start tells it, the others are logged.
  for (size_t i = 0; i < due.size(); ++i)
    StartInRecordFolder(due[i], i == 0);
  ResumeCutAlarms(now);
}

void CloseRecordFilesOfEndedRun() {
  const RecordJournal journal;
  const std::vector<JournalFile> files = journal.Load();
  if (files.empty())
    return;
  const TTreeContext& context = TreeContext();
  for (const JournalFile& f : files) {
    // The stop falls where the file's last frame was written; a file that never got one ended
    // where it began.
    const QFileInfo info(f.file);
    const QDateTime at = info.exists() ? info.lastModified() : f.started;
    const QString detail = DeviceEventText(OperationText(f.alarm ? 60114 : 60113), f.device,
                                           f.host, int(f.port), f.file) +
                           Reason(RecordStop::EndedUnexpectedly);
    TDeviceCache::DeviceList found;
    const CDeviceBase* device = nullptr;
    if (TDeviceCache* cache = GetDeviceCache(); cache && cache->RQueryDevice(f.device.toUtf8(), found))
      for (const CDeviceBase* object : found)
        if (object->GetDeviceName() == f.device)
          device = object;
    // An administrator's only, unless the user is given the device.
    const bool ofUser = device && IsShownToUser(device);
    if (context.WriteLogAt)
      context.WriteLogAt(detail, kLogTypeLive, kLogRecording, ofUser, at);
    else if (const auto& write = ofUser ? context.WriteLog : context.WriteUnownedLog)
      write(detail, kLogTypeLive, kLogRecording);
  }
  DebugTrace(u"Recording ledger: %d files of a run that ended unexpectedly closed\n",
             int(files.size()));
  SaveOpenFiles();
}
