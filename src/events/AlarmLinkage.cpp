/*
 * Turns one alarm event into its effects. RunAlarmLinkage finds the channel, FactsOf reads the
 * state of channel, device and windows, and DecideAlarmSteps turns those facts and the trigger's
 * plan into a set of flags without touching anything. RunSteps and RunAlarmLinkage then act on the
 * flags alone. Database rows go through a queue to AlarmRowWriter's own thread, so the caller
 * never waits for the database unless it calls FlushAlarmRows.
 */
#include "events/AlarmLinkage.h"

#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "device/TreeContext.h"
#include "device/tree/TreeNodeOps.h"
#include "events/AlarmRecordDlg.h"
#include "events/AlarmSound.h"
#include "events/ChannelLoop.h"
#include "events/RecordNames.h"
#include "events/RecordServices.h"
#include "foundation/DbHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/FileSystem.h"
#include "foundation/LanTable.h"
#include "liveview/GridRules.h"
#include "liveview/LiveBarRules.h"
#include "liveview/VideoMngDlg.h"
#include "liveview/VideoPViewDlg.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Format.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

constexpr int kLogTypeAlarm = 4;
constexpr int kDiskFullLogText = 10889;
// An alarm's picture is the linkage's own: the device takes it as a bitmap and neither logs it
// as an operator's snapshot nor pops it up.
constexpr int kSnapshotBitmap = 1;

CVideoPViewDlg* WindowOf(const CIDevice* channel) {
  return channel->GetWndIndex() != -1 ? GetPreviewWnd(channel->GetWndIndex()) : nullptr;
}

// Searches from index 0, so the lowest numbered free window is taken; indexes without a window
// object are skipped.
CVideoPViewDlg* FirstFreeWindow() {
  for (int i = 0; i < kPreviewWindows; ++i)
    if (CVideoPViewDlg* window = GetPreviewWnd(i); window && !window->ShownChannel())
      return window;
  return nullptr;
}

// A null channel gives facts that are all false, which DecideAlarmSteps answers with no step at
// all. Arming and schedule are read for the whole device, playing and connection for this
// channel's number.
AlarmFacts FactsOf(CIDevice* channel) {
  AlarmFacts facts;
  if (!channel)
    return facts;
  CIDevice* parent = ParentOf(channel);
  const long number = NumberOf(channel);
  facts.listed = true;
  facts.armed = parent->IsDefence() != 0;
  facts.playing = parent->IsPlaying(number) != 0;
  facts.hasWindow = WindowOf(channel) != nullptr;
  facts.connected = parent->GetConnectState(number) == CONNECT_OK;
  facts.scheduled = parent->GetDefenceScheduleID() != 0;
  // Schedule id 0 is never looked up. inSchedule is then false although nothing restricts the
  // alarm, so it means something only together with scheduled.
  facts.inSchedule = facts.scheduled && IsTimeInSchedule(int(parent->GetDefenceScheduleID())) != 0;
  facts.freeWindow = FirstFreeWindow() != nullptr;
  facts.shown = IsShownToUser(channel);
  return facts;
}

// Real milliseconds in the name: two alarms of one second keep both pictures.
void TakeAlarmSnapshot(CIDevice* channel, const AlarmLinkageHost& host) {
  CIDevice* parent = ParentOf(channel);
  const long number = NumberOf(channel);
  const QString folder = host.pictureFolder ? host.pictureFolder() : QString();
  const QString file = SnapshotFileName(folder, parent->GetDeviceName(), Clock::instance().now(),
                                        int(number), QStringLiteral(".bmp"));
  // The folders must exist before the device is asked to write the file into them.
  CreatePathDirectories(file);
  parent->RunDeviceCall(
      [parent, file, number] { return parent->Snapshot(file, kSnapshotBitmap, number); });
}

// A queue with one consumer: Add appends under the lock and Run takes from the front, which keeps
// the rows in the order they were added. One condition variable serves both the worker waiting for
// rows and Flush waiting for the end of them.
class AlarmRowWriter {
public:
  // Lives until the process ends: rows may still be handed over while the program closes.
  static AlarmRowWriter& Instance() {
    // Never deleted, so static destruction at exit cannot take the mutex and queue away from the
    // detached thread.
    static AlarmRowWriter* writer = new AlarmRowWriter;
    return *writer;
  }
  void Add(QVariantList row) {
    {
      std::lock_guard lock(lock_);
      rows_.push_back(std::move(row));
    }
    // Wakes all waiters: a single wake-up could go to a waiting Flush and leave the worker asleep
    // with a row in the queue.
    changed_.notify_all();
  }
  bool Flush(int timeoutMs) {
    std::unique_lock lock(lock_);
    // The result is the state of the predicate, so an already drained queue gives true even with a
    // timeout of 0.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return rows_.empty() && !writing_; });
  }

private:
  AlarmRowWriter() : thread_([this] { Run(); }) { thread_.detach(); }
  void Run() {
    static const QString statement = QStringLiteral(
        "Insert into Alarm(AlarmTime,UserName,AlarmType,DETAIL, UserID) values(?,?,?,?,?)");
    std::unique_lock lock(lock_);
    for (;;) {
      changed_.wait(lock, [this] { return !rows_.empty(); });
      const QVariantList row = std::move(rows_.front());
      rows_.pop_front();
      // Set before the lock is released: the row has left rows_ but is not yet in the database,
      // and without the flag Flush would report it as written.
      writing_ = true;
      // The statement runs without the lock, so Add can queue further rows while the database is
      // busy.
      lock.unlock();
      DebugTrace(u"添加Alarm数据库 %s\n", statement);
      ExecuteSql(statement, row);
      lock.lock();
      writing_ = false;
      changed_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<QVariantList> rows_;
  bool writing_ = false;
  // Declared last because members are initialised in declaration order: the thread starts at once
  // and needs the mutex, the condition variable, the queue and the flag ready.
  std::thread thread_;
};

// The values stand in the order of the statement's five placeholders. The time is that of this
// call, not the event's own; the event's UserName serves only when the host gives no name
// function.
void InsertAlarmRow(const ALARM_EVENT& event, const CDeviceBase* channel, int userId,
                    const AlarmLinkageHost& host) {
  AlarmRowWriter::Instance().Add(
      {Clock::instance().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
       AlarmRowUserName(userId, host.userName ? host.userName() : event.UserName),
       QString::number(event.AlarmType), AlarmRowDetail(channel), QString::number(userId)});
}

// Needs a channel, since its parent is used for the device steps. The flags mark, diskFullSound,
// row and list are left to RunAlarmLinkage.
void RunSteps(const ALARM_EVENT& event, CIDevice* channel, const AlarmSteps& steps,
              const TRIGGER_INFO& plan, const AlarmLinkageHost& host) {
  CIDevice* parent = ParentOf(channel);
  const long number = NumberOf(channel);
  if (steps.mapPin && host.flashMapPin)
    host.flashMapPin(channel);
  if (steps.popup) {
    DebugTrace(u"pAlarmType linkageAutoVedioPopup\n");
    // The free window is looked up afresh here, and the pop-up is dropped if there is none.
    if (CVideoPViewDlg* window = FirstFreeWindow())
      window->OpenChannel(channel);
  }
  if (steps.record)
    StartAlarmRecording(event.GlobalID, plan.AlarmRecTime);
  if (steps.sound)
    PlayAlarmSound(plan.AlarmSoundFile, plan.RingTime);
  if (steps.preset)
    parent->SendPTZCommand(kPtzGotoPreset, host.presetSpeed, plan.Preset, number);
  if (steps.snapshot)
    TakeAlarmSnapshot(channel, host);
}

} // namespace

bool FlushAlarmRows(int timeoutMs) { return AlarmRowWriter::Instance().Flush(timeoutMs); }

// The order of the tests matters. An armed, playing channel with a window but outside its schedule
// returns with mark alone. Inside it, with AlarmRec and AlarmCapture at 1 and the channel
// connected and shown, the result is mark, record, snapshot, row and list; if the user is not
// given the channel, only record and row remain.
AlarmSteps DecideAlarmSteps(const AlarmFacts& facts, const TRIGGER_INFO& plan) {
  AlarmSteps steps;
  if (facts.diskFull) {
    steps.diskFullSound = steps.row = steps.list = true;
    return steps;
  }
  if (!facts.listed || !facts.armed)
    return steps;
  steps.mark = facts.playing && facts.hasWindow;
  if (facts.scheduled && !facts.inSchedule)
    return steps;
  steps.mapPin = plan.AlarmMap != 0;
  // The pop-up is for a channel that is not connected yet, whereas the snapshot below needs a
  // connected one, so one alarm never gets both.
  steps.popup = plan.AlarmPreview != 0 && !facts.connected && facts.freeWindow;
  steps.record = plan.AlarmRec != 0 && facts.playing;
  steps.sound = plan.AlarmSound != 0;
  steps.preset = plan.Preset != 0 && facts.playing;
  // Only a connected channel gives a picture; without one nothing is taken or shown.
  steps.snapshot = plan.AlarmCapture != 0 && facts.playing && facts.connected;
  steps.row = steps.list = true;
  // Of a channel the user is not given, the station still records and keeps the alarm's row;
  // the user sees and hears nothing of it, and nothing moves the camera.
  if (!facts.shown)
    steps = AlarmSteps{.record = steps.record, .row = true};
  return steps;
}

// A disk-full event belongs to no channel and its facts leave shown false, hence the separate test
// that keeps its row under the logged-in user.
int AlarmRowUserID(const AlarmFacts& facts, int loggedInUserId) {
  return facts.diskFull || facts.shown ? loggedInUserId : kNoAlarmUser;
}

QString AlarmRowUserName(int userId, const QString& loggedInName) {
  // A row kept for the administrators alone names no user: it was no user's alarm.
  return userId == kNoAlarmUser ? QString() : loggedInName;
}

// Device Gate on host cam1, port 554, channel 3 gives "Gate(cam1_554)_ch03".
QString AlarmRowDetail(const CDeviceBase* channel) {
  if (!channel)
    return QString();
  return FormatText(u"%s(%s_%d)_ch%02d", channel->GetDeviceName(), channel->GetHostName(),
                    int(channel->GetRTSPPort()), int(channel->GetChannelNumber()));
}

void RunAlarmLinkage(const ALARM_EVENT& event, const AlarmLinkageHost& host) {
  AlarmFacts facts;
  CIDevice* channel = nullptr;
  // The disk-full event leaves channel null, so RunSteps is skipped and the row's DETAIL is empty.
  if (event.AlarmType == ALARM_DISK_FULL) {
    facts.diskFull = true;
  } else {
    channel = ChannelOfId(event.GlobalID);
    // An unknown id is only traced: it leaves neither a row nor an entry in the alarm list.
    if (!channel) {
      DebugTrace(u"Alarm of GlobalID %d: no such channel\n", int(event.GlobalID));
      return;
    }
    facts = FactsOf(channel);
  }
  TRIGGER_INFO plan;
  if (!facts.diskFull)
    LinkagePlans().GetTrigger(event.TriggerID, &plan);
  const AlarmSteps steps = DecideAlarmSteps(facts, plan);

  if (steps.diskFullSound) {
    PlayAlarmSound(Folders::FindFile(QStringLiteral("Sound/alarm3.wav")), kDiskFullSoundSeconds);
    if (TreeContext().WriteLog)
      TreeContext().WriteLog(GetLanText(kDiskFullLogText), kLogTypeAlarm, ALARM_DISK_FULL);
  }
  // mark is set only when FactsOf found a window, so the pointer is not null here.
  if (steps.mark)
    WindowOf(channel)->SetAlarmState(1);
  // row can stand for the whole group, because DecideAlarmSteps sets none of the steps carried out
  // by RunSteps without it.
  if (channel && steps.row)
    RunSteps(event, channel, steps, plan, host);
  if (steps.row)
    InsertAlarmRow(event, channel, AlarmRowUserID(facts, TreeContext().UserID.load()), host);
  if (steps.list)
    AddAlarmToRecordPanel(event);
}
