/*
 * Keeps the state that device families share and answers with failure for operations a family does
 * not override. Channel state sits in one table per object, made by the first non-const access;
 * const queries read a common default table until then. Work flows through a locked queue: an
 * adapter appends an item and signals the work event, the login thread takes the oldest, and the
 * item itself carries the result back. Copies share the events, but each has its own table and
 * queue.
 */
#include "device/IDevice.h"

#include <algorithm>
#include <utility>

namespace {
// Arrays of atomics cannot be assigned whole. Each element is copied atomically, but the array is
// not one snapshot if another thread writes meanwhile.
template <class T, size_t N>
void CopyAtomics(std::atomic<T> (&to)[N], const std::atomic<T> (&from)[N]) {
  for (size_t i = 0; i < N; ++i)
    to[i].store(from[i].load());
}

// Keeps the index channel - 1 within 0 to 31; 0 and 33 are both refused.
bool IsChannelNumber(long channel) { return channel >= 1 && channel <= kMaxChannels; }
} // namespace

void LIVE_STREAM_SLOT::CopyFrom(const LIVE_STREAM_SLOT& other) {
  PlayHandle.store(other.PlayHandle.load());
  Showing.store(other.Showing.load());
  AlarmRecording.store(other.AlarmRecording.load());
  AudioOpen.store(other.AudioOpen.load());
  Talking.store(other.Talking.load());
  CopyAtomics(Adapter, other.Adapter);
}

void RECORD_STREAM_SLOT::CopyFrom(const RECORD_STREAM_SLOT& other) {
  StreamHandle.store(other.StreamHandle.load());
  RecordState.store(other.RecordState.load());
  AlarmRecording.store(other.AlarmRecording.load());
  CopyAtomics(Adapter, other.Adapter);
}

CIDevice::CIDevice()
    : m_loggedIn(std::make_shared<WinEvent>(true)), m_workEvent(std::make_shared<WinEvent>(false)),
      m_workFinished(std::make_shared<WinEvent>(false)) {}

// Delegating first makes the events, so they exist even when data is null.
CIDevice::CIDevice(const _tagDEV_DATA* data) : CIDevice() {
  if (data)
    m_data = *data;
}

// The event pointers start out null here and get their values from CopyDeviceState, so a copy
// makes no events of its own.
CIDevice::CIDevice(const CIDevice& other) : CDeviceBase(other) { CopyDeviceState(other); }

CIDevice& CIDevice::operator=(const CIDevice& other) {
  if (this != &other) {
    CDeviceBase::operator=(other);
    CopyDeviceState(other);
  }
  return *this;
}

CIDevice::~CIDevice() { delete m_slots.load(); }

CIDevice::CHANNEL_SLOTS& CIDevice::Slots() {
  // The acquire pairs with the exchange below, so a thread that sees the pointer also sees the
  // finished table.
  CHANNEL_SLOTS* table = m_slots.load(std::memory_order_acquire);
  if (table)
    return *table;
  auto made = std::make_unique<CHANNEL_SLOTS>();
  // Two threads may each build a table, but one pointer is stored. For the loser the failed
  // exchange loads the winner's pointer into table, and made frees the spare one.
  if (m_slots.compare_exchange_strong(table, made.get(), std::memory_order_acq_rel))
    return *made.release();
  return *table; // another thread made them first
}

// One constant table stands in for every device without its own, so const reads allocate nothing.
const CIDevice::CHANNEL_SLOTS& CIDevice::SlotsOrEmpty() const {
  static const CHANNEL_SLOTS kUnchanged;
  const CHANNEL_SLOTS* table = m_slots.load(std::memory_order_acquire);
  return table ? *table : kUnchanged;
}

void CIDevice::CopyDeviceState(const CIDevice& other) {
  CopyAtomics(m_adapterWords, other.m_adapterWords);
  m_removed.store(other.m_removed.load());
  // Shares the event instead of copying its state: a later login or logout on either object shows
  // on both.
  m_loggedIn = other.m_loggedIn;
  m_loginHandle.store(other.m_loginHandle.load());
  m_adapterWord.store(other.m_adapterWord.load());
  m_workEvent = other.m_workEvent;
  m_workFinished = other.m_workFinished;
  // With no table on either side there is nothing to copy. If only this object has one, the source
  // reads as defaults and clears the old state here.
  if (other.m_slots.load() || m_slots.load()) {
    const CHANNEL_SLOTS& from = other.SlotsOrEmpty();
    CHANNEL_SLOTS& to = Slots();
    for (size_t i = 0; i < to.live.size(); ++i) {
      to.live[i].CopyFrom(from.live[i]);
      to.record[i].CopyFrom(from.record[i]);
    }
  }
  m_adapterText = other.m_adapterText;
}

// What a device of no known family answers: it can do nothing, so every operation fails.
void CIDevice::SetDrawCB(DRAW_CALLBACK, unsigned long, long) {}
int CIDevice::Login(int) { return 0; }
int CIDevice::StartLiveView(HWND, long) { return 0; }
int CIDevice::StopLiveView(long) { return 0; }
int CIDevice::ShowVideo(HWND, int, long) { return 0; }
int CIDevice::StartRecord(const QString&, int, long) { return 0; }
int CIDevice::StopRecord(long) { return 0; }
int CIDevice::StartAlarmRecord(const QString&, int, long) { return 0; }
int CIDevice::StopAlarmRecord(long) { return 0; }
int CIDevice::Snapshot(const QString&, int, long) { return 0; }
int CIDevice::OpenAudio(int, long) { return 0; }
int CIDevice::StartTalk(int, long) { return 0; }
int CIDevice::GetBitRate(unsigned long&, unsigned long&, long) { return 0; }
int CIDevice::SetRestoreFrame(UINT, long) { return 0; }
int CIDevice::GetAVParam(CLIENT_PARAM*, STREAM_MODE, long) { return 0; }
int CIDevice::PTZCommand(int, int, int, long) { return 0; }
int CIDevice::SetServerConfig(void*, unsigned long, long) { return 0; }
int CIDevice::SetShowParam(BYTE, BYTE, BYTE, BYTE, int, long) { return 0; }
int CIDevice::GetShowParam(BYTE&, BYTE&, BYTE&, BYTE&, long) { return 0; }
int CIDevice::Refresh(long) { return 0; }
void CIDevice::SetStopDeviceFlag(STREAM_MODE) {}
void CIDevice::DisConnectLiveView() {}
void CIDevice::DisConnectRecord(long) {}
void CIDevice::UseOverlay(int, unsigned long, long) {}
void CIDevice::ZoomImage(QRect*, long) {}
int CIDevice::GetClientParam(CLIENT_PARAM&, long) { return 0; }
void CIDevice::ShowToScale(int, long) {}
CONNECT_STATE CIDevice::GetConnectState(long) { return CONNECT_NONE; }
CONNECT_STATE CIDevice::GetRecordConnectState(long) { return CONNECT_NONE; }
QString CIDevice::GetRecordPath(long) { return {}; }
int CIDevice::ShowSetup(QWidget*) { return 0; }
emReturnType CIDevice::GetLastErrorMsg() { return RETURN_FAILED; }
unsigned long CIDevice::GetBeginRecTime(long) { return 0; }
unsigned long CIDevice::GetBeginAlarmRecTime(long) { return 0; }
void* CIDevice::ConnectDevice(STREAM_MODE, unsigned long) { return nullptr; }

RECORD_STATE CIDevice::GetRecordState(long channel) {
  const RECORD_STREAM_SLOT* slot = RecordSlot(channel);
  return slot ? slot->RecordState.load() : RECORD_STOPPED;
}

int CIDevice::GetAlarmRecordState(long channel) {
  const RECORD_STREAM_SLOT* slot = RecordSlot(channel);
  return slot ? slot->AlarmRecording.load() : 0;
}

int CIDevice::IsPlaying(long channel) const { return GetPlayHandle(channel) ? 1 : 0; }

// Tests the handle before the flag, so a flag left from an ended stream does not count: AudioOpen
// 1 with a null PlayHandle answers 0.
int CIDevice::LiveFlagWhilePlaying(long channel, std::atomic<int> LIVE_STREAM_SLOT::*flag) const {
  const LIVE_STREAM_SLOT* slot = LiveSlot(channel);
  return slot && slot->PlayHandle.load() ? (slot->*flag).load() : 0;
}

int CIDevice::IsShowing(long channel) const {
  return LiveFlagWhilePlaying(channel, &LIVE_STREAM_SLOT::Showing);
}

int CIDevice::IsOpenAudio(long channel) const {
  return LiveFlagWhilePlaying(channel, &LIVE_STREAM_SLOT::AudioOpen);
}

int CIDevice::IsTalking(long channel) const {
  return LiveFlagWhilePlaying(channel, &LIVE_STREAM_SLOT::Talking);
}

int CIDevice::IsAlarmRecording(long channel) const {
  return LiveFlagWhilePlaying(channel, &LIVE_STREAM_SLOT::AlarmRecording);
}

// Stricter than GetRecordState: with RECORD_RUNNING stored but no stream handle, that method
// answers RECORD_RUNNING and this one 0.
int CIDevice::IsRecording(long channel) const {
  const RECORD_STREAM_SLOT* slot = RecordSlot(channel);
  return slot && slot->StreamHandle.load() && slot->RecordState.load() != RECORD_STOPPED ? 1 : 0;
}

int CIDevice::IsAlarmRecordingOnRecordStream(long channel) const {
  const RECORD_STREAM_SLOT* slot = RecordSlot(channel);
  return slot && slot->StreamHandle.load() && slot->AlarmRecording.load() ? 1 : 0;
}

void CIDevice::SetRecordState(RECORD_STATE state, long channel) {
  if (RECORD_STREAM_SLOT* slot = RecordSlot(channel))
    slot->RecordState.store(state);
}

void* CIDevice::GetPlayHandle(long channel) const {
  const LIVE_STREAM_SLOT* slot = LiveSlot(channel);
  return slot ? slot->PlayHandle.load() : nullptr;
}

// Storing null is enough to make the live flags read 0; their stored values stay until someone
// changes them.
void CIDevice::SetPlayHandle(void* handle, long channel) {
  if (LIVE_STREAM_SLOT* slot = LiveSlot(channel))
    slot->PlayHandle.store(handle);
}

void CIDevice::SetLogined(int loggedIn) {
  if (loggedIn)
    m_loggedIn->Set();
  else
    m_loggedIn->Reset();
}

void CIDevice::ResetChannelState() {
  // Without a table the channels already read as defaults. An existing table is reset in place,
  // not freed, so slot pointers held elsewhere stay valid.
  if (CHANNEL_SLOTS* table = m_slots.load()) {
    for (size_t i = 0; i < table->live.size(); ++i) {
      table->live[i].CopyFrom(LIVE_STREAM_SLOT{});
      table->record[i].CopyFrom(RECORD_STREAM_SLOT{});
    }
  }
  // Items are moved out under the lock but finished and destroyed after it is released: destroying
  // an unrun task can call a completion, which may hand over new work and need the same lock.
  std::deque<std::shared_ptr<TDeviceWork>> dropped;
  {
    std::lock_guard lock(m_workItemMutex);
    dropped.swap(m_work);
  }
  // Without this a waiter in RunOnLoginThread would sleep on an item that no thread can take any
  // more.
  for (const auto& work : dropped)
    work->Finish(0);
}

// Looks without taking. A pending open gives type 1 and its record, an adapter's task gives type 2
// and null.
void CIDevice::GetWorkInfomation(unsigned long& type, void*& info) const {
  std::lock_guard lock(m_workItemMutex);
  const TDeviceWork* next = m_work.empty() ? nullptr : m_work.front().get();
  type = next ? next->Type() : 0;
  info = next ? const_cast<OPEN_CHANNEL_WORK*>(next->Open()) : nullptr;
}

std::shared_ptr<TDeviceWork> CIDevice::TakeWork() {
  std::lock_guard lock(m_workItemMutex);
  if (m_work.empty())
    return nullptr;
  std::shared_ptr<TDeviceWork> work = std::move(m_work.front());
  m_work.pop_front();
  // Signals do not add up: two items queued while the thread was busy may leave the event set just
  // once, so the second needs a fresh signal.
  if (!m_work.empty())
    m_workEvent->Set(); // the login thread comes back for the next one
  return work;
}

std::shared_ptr<TDeviceWork> CIDevice::HandOverWork(unsigned long type,
                                                    std::optional<OPEN_CHANNEL_WORK> open) {
  return Enqueue(std::make_shared<TDeviceWork>(type, open));
}

std::shared_ptr<TDeviceWork> CIDevice::HandOverTask(std::function<int()> task) {
  return Enqueue(std::make_shared<TDeviceWork>(std::move(task)));
}

std::shared_ptr<TDeviceWork> CIDevice::Enqueue(std::shared_ptr<TDeviceWork> work) {
  {
    std::lock_guard lock(m_workItemMutex);
    m_work.push_back(work);
  }
  // Signalled after the push, so a thread woken by it finds the item in the queue.
  m_workEvent->Set();
  return work;
}

bool CIDevice::WithdrawWork(const std::shared_ptr<TDeviceWork>& work) {
  std::lock_guard lock(m_workItemMutex);
  // Compares pointers, so it finds this very item and not another with the same content.
  const auto found = std::find(m_work.begin(), m_work.end(), work);
  if (!work || found == m_work.end())
    return false;
  m_work.erase(found);
  // Reset only when the queue is empty, since the remaining items still need the signal. The lock
  // is held, so an item appended later sets the event after this reset.
  if (m_work.empty())
    m_workEvent->Reset();
  return true;
}

namespace {
// Tells the caller's completion the result once; a call dropped unrun tells 0.
class CallDone {
public:
  explicit CallDone(std::function<void(int)> done) : m_done(std::move(done)) {}
  CallDone(const CallDone&) = delete;
  CallDone& operator=(const CallDone&) = delete;
  // Covers the item that is dropped before its task ran; after a normal Tell nothing is left to
  // call.
  ~CallDone() { Tell(0); }
  void Tell(int result) {
    // Emptying m_done before the call is what makes the result be told once; an absent completion
    // is simply skipped.
    if (std::function<void(int)> done = std::exchange(m_done, nullptr))
      done(result);
  }

private:
  std::function<void(int)> m_done;
};
} // namespace

void CIDevice::RunDeviceCall(std::function<int()> call, std::function<void(int)> done) {
  if (!RunsWorkOnLoginThread()) {
    const int result = call();
    if (done)
      done(result);
    return;
  }
  // std::function needs a copyable callable and CallDone is not copyable, so the task holds it by
  // shared pointer. The last holder to go triggers the fallback answer.
  auto told = std::make_shared<CallDone>(std::move(done));
  HandOverTask([call = std::move(call), told] {
    const int result = call();
    told->Tell(result);
    return result;
  });
}

void CIDevice::SendPTZCommand(int command, int param1, int param2, long channel) {
  // The task keeps a bare pointer to this device, which must stay alive until the call has run.
  // PTZCommand is virtual, so the family's own version is called.
  RunDeviceCall([this, command, param1, param2, channel] {
    return PTZCommand(command, param1, param2, channel);
  });
}

std::optional<int> CIDevice::RunOnLoginThread(unsigned long type,
                                              std::optional<OPEN_CHANNEL_WORK> open, DWORD waitMs) {
  const std::shared_ptr<TDeviceWork> work = HandOverWork(type, open);
  // A timeout alone does not settle it, as the login thread may take the item just as the wait
  // ends. Only a successful withdrawal proves that nobody will run it, so the caller can do the
  // work without it happening twice.
  if (!work->Wait(waitMs) && WithdrawWork(work))
    return std::nullopt;
  work->Wait(INFINITE); // taken late: the thread ends its work in the session's time
  return work->Result();
}

// Channel 1 is element 0 and channel 32 element 31. A valid number makes the table if there is
// none, which is why setters use this overload.
LIVE_STREAM_SLOT* CIDevice::LiveSlot(long channel) {
  return IsChannelNumber(channel) ? &Slots().live[size_t(channel - 1)] : nullptr;
}

const LIVE_STREAM_SLOT* CIDevice::LiveSlot(long channel) const {
  // Reads through the shared defaults, so asking about a valid channel never returns null, even
  // before the table exists.
  return IsChannelNumber(channel) ? &SlotsOrEmpty().live[size_t(channel - 1)] : nullptr;
}

RECORD_STREAM_SLOT* CIDevice::RecordSlot(long channel) {
  return IsChannelNumber(channel) ? &Slots().record[size_t(channel - 1)] : nullptr;
}

const RECORD_STREAM_SLOT* CIDevice::RecordSlot(long channel) const {
  return IsChannelNumber(channel) ? &SlotsOrEmpty().record[size_t(channel - 1)] : nullptr;
}
