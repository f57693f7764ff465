/*
 * Gives a device a record that joins a worker thread, a claim mutex and a task queue, found by
 * device pointer in a map under the list lock. The worker loops in Run: it waits for the main
 * window, makes a pass under the claim, drains the queue, then sleeps until a stop, work, a settle
 * request or the login period wakes it. The result of that wait tells Pass what to do. Queued
 * tasks run under the claim too, on whichever thread gets it.
 */
#include "device/LoginThreads.h"

#include "device/DeviceCache.h"
#include "device/DeviceIndex.h"
#include "device/HostClassifier.h"
#include "device/ObjectRegistry.h"
#include "platform/WindowMessages.h"

#include <algorithm>

// One device's login thread, or only its claim while no thread runs for it.
struct TLoginThreads::Record {
  explicit Record(CIDevice* d) : device(d) {}
  CIDevice* const device;
  WinEvent stop{true};    // manual reset: a stop seen once is seen again
  // Auto reset: the wait it ends consumes it, and a set made during a pass stays pending until the
  // next wait.
  WinEvent settle{false}; // what is queued waits for this thread
  std::mutex claim;
  std::mutex queueMutex; // guards queue; taken last
  std::vector<std::function<void()>> queue;
  WorkerThread thread;
  bool held = false; // waits in the held list for the supervisor

  bool Queued() {
    std::lock_guard lock(queueMutex);
    return !queue.empty();
  }
};

namespace {
// A thousand devices have a thousand login threads; a pass needs little stack.
constexpr std::size_t kLoginThreadStack = 256 * 1024;
} // namespace

int IsAutoLoginType(int type) {
  switch (type) {
  case DEVTYPE_VORN:
  case DEVTYPE_DVR:
  case DEVTYPE_TOPSEE:
  case DEVTYPE_TUTKP2P:
  case DEVTYPE_ONVIF:
  case DEVTYPE_ZHINUO:
  case DEVTYPE_XM:
  case DEVTYPE_LTP2P: return 1;
  default: return 0;
  }
}

int IsAutoLoginType(const CDeviceBase* device) {
  return device ? IsAutoLoginType(device->GetDevType()) : 0;
}

TLoginThreads::TLoginThreads(TDeviceCache& cache) : m_cache(cache) {}

TLoginThreads::~TLoginThreads() { Stop(); }

void TLoginThreads::SetPeriods(const AUTO_LOGIN_PERIODS& periods) {
  m_scanMs = periods.ScanMs;
  m_loginMs = periods.LoginMs;
  m_mainWindowPollMs = periods.MainWindowPollMs;
}

bool TLoginThreads::StartSupervisor(std::function<void(const WorkerThread&)> scan) {
  return m_supervisor.Start(QStringLiteral("vz-autologin"), [this, scan = std::move(scan)] {
    if (IsHeld() && WaitForMultipleEvents({&m_released, m_supervisor.StopEvent()}, false,
                                          INFINITE) != WAIT_OBJECT_0)
      return;
    StartHeld();
    while (!m_supervisor.WaitStop(m_scanMs))
      scan(m_supervisor);
  });
}

// Must come before StartSupervisor, whose thread looks at the flag once. Release only sets the
// event; the flag stays up until StartHeld takes the list, so a device started in between is still
// picked up.
void TLoginThreads::Hold() {
  TMutexGuard lock(&m_listLock);
  m_held = true;
  m_released.Reset();
}

bool TLoginThreads::IsHeld() const {
  TMutexGuard lock(&m_listLock);
  return m_held;
}

void TLoginThreads::Start(CIDevice* device) {
  if (!IsAutoLoginType(device))
    return;
  TMutexGuard lock(&m_listLock);
  const std::shared_ptr<Record> record = RecordOf(device);
  if (record->thread.IsRunning() || record->held)
    return;
  if (m_held) {
    record->held = true;
    m_heldRecords.push_back(record);
    return;
  }
  StartThread(*record);
}

// The lambda holds a bare pointer because the record owns the thread; Stop therefore keeps the
// record alive until the thread has ended.
void TLoginThreads::StartThread(Record& record) {
  Record* r = &record;
  r->thread.Start(
      QStringLiteral("vz-login-%1").arg(r->device->GetGlobalID()), [this, r] { Run(*r); },
      kLoginThreadStack);
}

void TLoginThreads::StartHeld() {
  std::vector<std::shared_ptr<Record>> held;
  {
    TMutexGuard lock(&m_listLock);
    // Flag and list change under one lock: a concurrent Start either still adds to the list taken
    // here or starts its thread itself.
    m_held = false;
    held.swap(m_heldRecords);
  }
  // One at a time under the lock: a look-up meanwhile waits for one thread's creation at most.
  for (const auto& record : held) {
    if (m_supervisor.StopRequested())
      return;
    TMutexGuard lock(&m_listLock);
    record->held = false;
    if (!record->thread.IsRunning() && m_records.count(record->device))
      StartThread(*record);
  }
}

void TLoginThreads::Stop() {
  m_supervisor.Stop(); // first: it would start new threads
  std::vector<std::shared_ptr<Record>> records;
  {
    TMutexGuard lock(&m_listLock);
    for (auto& [device, record] : m_records)
      records.push_back(std::move(record));
    m_records.clear();
    m_heldRecords.clear();
  }
  // Outside the lock: a thread may be finishing a pass that takes the cache's locks.
  for (const auto& record : records)
    record->stop.Set();
  // The stops are all set before the first wait, so the passes run out side by side: three logins
  // that need 5 seconds more take about 5 seconds, not 15. Tasks still queued then run here, on
  // the caller.
  for (const auto& record : records) {
    record->thread.Stop();
    Settle(*record);
  }
}

int TLoginThreads::Count() const {
  TMutexGuard lock(&m_listLock);
  return int(std::count_if(m_records.begin(), m_records.end(),
                           [](const auto& r) { return r.second->thread.IsRunning(); }));
}

bool TLoginThreads::HasThread(const CIDevice* device) const {
  TMutexGuard lock(&m_listLock);
  const auto found = m_records.find(device);
  return found != m_records.end() && found->second->thread.IsRunning();
}

std::shared_ptr<TLoginThreads::Record> TLoginThreads::FindRecord(const CIDevice* device) const {
  const auto found = m_records.find(device);
  return found != m_records.end() ? found->second : nullptr;
}

std::shared_ptr<TLoginThreads::Record> TLoginThreads::RecordOf(const CIDevice* device) {
  std::shared_ptr<Record>& record = m_records[device];
  if (!record)
    record = std::make_shared<Record>(const_cast<CIDevice*>(device));
  return record;
}

// Gives an empty claim when the device has no record, a locked one when it is free, and nullopt
// when it is busy. An empty claim counts as success.
std::optional<TLoginThreads::Claim> TLoginThreads::TryClaimDevice(const CIDevice* device) {
  Claim claim;
  TMutexGuard lock(&m_listLock);
  std::shared_ptr<Record> record = FindRecord(device);
  if (!record)
    return claim; // no thread and nothing queued
  // Only tried: the claim precedes the list lock in the lock order, so waiting for it here could
  // deadlock. If tasks turn out to be queued, the lock is given back as claim goes out of scope.
  claim.m_lock = std::unique_lock(record->claim, std::try_to_lock);
  if (!claim.m_lock.owns_lock() || record->Queued())
    return std::nullopt;
  claim.m_record = std::move(record);
  return claim;
}

void TLoginThreads::Queue(const CIDevice* device, std::function<void()> task) {
  std::shared_ptr<Record> record;
  {
    TMutexGuard lock(&m_listLock);
    record = RecordOf(device);
  }
  std::lock_guard lock(record->queueMutex);
  record->queue.push_back(std::move(task));
}

void TLoginThreads::Settle(const CIDevice* device) {
  std::shared_ptr<Record> record;
  {
    TMutexGuard lock(&m_listLock);
    record = FindRecord(device);
  }
  if (record)
    Settle(*record);
}

void TLoginThreads::SettleOnLoginThread(const CIDevice* device) {
  std::shared_ptr<Record> record;
  {
    TMutexGuard lock(&m_listLock);
    record = FindRecord(device);
    // Under the lock: Stop forgets the record before it ends the thread and settles what is left.
    if (record && record->thread.IsRunning())
      return record->settle.Set();
  }
  if (record)
    Settle(*record);
}

void TLoginThreads::Settle(Record& record) {
  // Each round drops the claim before the queue is looked at again. A caller whose try failed
  // against this round had queued its task before that, so the loop finds it.
  while (record.Queued()) {
    std::unique_lock claim(record.claim, std::try_to_lock);
    if (!claim.owns_lock())
      return; // the holder settles when it lets go
    // Taken out so that tasks run without queueMutex: a task that queues another would otherwise
    // block on itself. The new one runs in the next round.
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard lock(record.queueMutex);
      tasks.swap(record.queue);
    }
    for (const auto& task : tasks)
      task();
  }
}

void TLoginThreads::Run(Record& record) {
  CIDevice* const device = record.device;
  DWORD result = WAIT_TIMEOUT; // the first pass logs in at once
  for (;;) {
    // Looked at before each pass, so without a window logins and work halt while result keeps the
    // wake-up for later. A stop is not lost: its event stays set and ends the first poll.
    while (!GetMainWindow()) {
      const DWORD polled =
          WaitForMultipleEvents({&record.stop, &record.settle}, false, m_mainWindowPollMs);
      if (polled == WAIT_OBJECT_0)
        return;
      if (polled == WAIT_OBJECT_0 + 1)
        Settle(record);
    }
    if (result == WAIT_OBJECT_0)
      return;
    Pass(record, result);
    // The order gives the numbers Pass goes by: 0 stop, 1 work, 2 settle. A 2 starts neither work
    // nor login, only the drain, and the login period begins anew.
    result = WaitForMultipleEvents({&record.stop, device->GetWorkEvent(), &record.settle}, false,
                                   m_loginMs);
  }
}

void TLoginThreads::Pass(Record& record, DWORD waitResult) {
  {
    std::lock_guard claim(record.claim);
    if (waitResult == WAIT_OBJECT_0 + 1)
      DoWork(record.device);
    else if (waitResult == WAIT_TIMEOUT)
      TryLogin(record.device);
  }
  // Outside the block, because Settle tries the claim itself and a std::mutex must not be tried by
  // the thread that holds it.
  Settle(record);
}

namespace {
void PostToMainWindow(UINT message, CIDevice* device, long channel = 0) {
  PostMessage(GetMainWindow(), message, WPARAM(channel), reinterpret_cast<LPARAM>(device));
}
} // namespace

void TLoginThreads::TryLogin(CIDevice* device) {
  if (!IsAutoLoginType(device) || device->IsLogined() || device->IsRemoved())
    return;
  Reclassify(device);
  const int loggedIn = device->Login(1);
  if (device->IsRemoved())
    return; // retired during the attempt: its disconnection follows this pass
  if (loggedIn) {
    device->SetLogined(1);
    PostToMainWindow(WM_DEVICE_LOGIN_OK, device);
  } else {
    device->SetLogined(0);
    PostToMainWindow(WM_DEVICE_LOGIN_FAILED, device);
  }
}

void TLoginThreads::DoWork(CIDevice* device) {
  if (const std::shared_ptr<TDeviceWork> work = device->TakeWork()) {
    const OPEN_CHANNEL_WORK* open = work->Open();
    if (work->Type() == WORK_OPEN_CHANNEL && open)
      work->Finish(OpenChannel(device, *open));
    else
      work->RunTask();
  }
  device->SetWorkFinishEvent();
}

int TLoginThreads::OpenChannel(CIDevice* device, const OPEN_CHANNEL_WORK& work) {
  const int opened = device->OpenChannel(work.Window, work.Channel);
  if (opened)
    m_cache.ShareLiveHandleWithTwin(device, work.Channel);
  // An open that returns 7 sets the flag to 1 and posts 2228, while the 7 itself goes back to
  // Finish. The flag is set before the message is posted.
  SetDeviceChannelFlag(device->GetGlobalID(), int(work.Channel), 0, opened ? 1 : 0);
  PostToMainWindow(opened ? WM_CHANNEL_OPEN_OK : WM_CHANNEL_OPEN_FAILED, device, work.Channel);
  return opened;
}
