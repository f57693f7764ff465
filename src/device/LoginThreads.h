#pragma once
// The auto-login of devices: one login thread per device of the auto-login types, which logs the
// device in, keeps trying while it is not logged in and carries out, in order, the channel opens
// (work item 1) and the adapter's own tasks (work item 2) that its adapter hands over; and the
// supervisor, which makes sure that every such device
// that is not logged in has its thread.
//
// The login threads report to the main window (GetMainWindow) with the four messages below,
// wParam 0 and lParam the device (CIDevice*). Until the main window is published they neither
// post nor log in.
//
// A login thread does one pass at a time, a login attempt or a work item, and holds its device's
// claim for it. What must not overlap a pass (retiring a device, rewriting the address and login
// it logs in with) is queued on the device and runs right after the pass, on the login thread;
// with no pass running, a rewrite runs at once on the caller and a retirement, whose session close
// waits on the device, still on the login thread. So no caller ever waits for a login or a device,
// and no pass runs on a session being closed or on a record being rewritten. The factory reuses an
// object only while it can take the claim at once and nothing is queued on it.
// Lock order: a device's claim, the cache's device-list lock, the login-thread-list lock.

#include "device/IDevice.h"
#include "foundation/Mutex.h"
#include "platform/Thread.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

class TDeviceCache;

inline constexpr UINT WM_DEVICE_LOGIN_OK = 2226;     // Login succeeded, the event is set
inline constexpr UINT WM_DEVICE_LOGIN_FAILED = 2227; // Login failed, the event is reset
inline constexpr UINT WM_CHANNEL_OPEN_OK = 2228;     // a requested OpenChannel succeeded
inline constexpr UINT WM_CHANNEL_OPEN_FAILED = 2229; // a requested OpenChannel failed
// The two channel-open results carry the channel's number as wParam: every window's open comes
// this way, and one channel's result must not touch the device's other windows.

// 1 for the types that log in by themselves (64, 16, 18, 128, 256, 20, 22 and 288), else 0.
int IsAutoLoginType(int type);
int IsAutoLoginType(const CDeviceBase* device);

struct AUTO_LOGIN_PERIODS {
  DWORD ScanMs = 10000;          // the supervisor's wait before each scan
  DWORD LoginMs = 10000;         // a login thread's wait between two login attempts
  DWORD MainWindowPollMs = 1000; // a login thread's look for the main window
};

class TLoginThreads {
public:
  explicit TLoginThreads(TDeviceCache& cache);
  ~TLoginThreads();
  TLoginThreads(const TLoginThreads&) = delete;
  TLoginThreads& operator=(const TLoginThreads&) = delete;

  // Takes effect with the next wait of each thread.
  void SetPeriods(const AUTO_LOGIN_PERIODS& periods);

  // Starts the supervisor, which first starts the threads held back (Hold) once they are
  // released, then runs scan every ScanMs; scan tests the worker for a stop. False when it runs
  // already.
  bool StartSupervisor(std::function<void(const WorkerThread& supervisor)> scan);
  // From now until Release, a device's login thread is only noted, and the supervisor starts it
  // after the release: a start-up with many devices neither creates their threads on its own
  // thread nor shares the processor with a thousand logins before its window shows.
  void Hold();
  void Release() { m_released.Set(); }
  // Starts the device's login thread unless it has one or is of no auto-login type. Called under
  // the device-list lock.
  void Start(CIDevice* device);
  // Stops the supervisor, then every login thread (each after its pass) and forgets them.
  void Stop();
  int Count() const;
  bool HasThread(const CIDevice* device) const;

  // Holds a device's claim; destroyed, it lets the next pass run.
  class Claim {
  public:
    Claim() = default;

  private:
    friend class TLoginThreads;
    std::shared_ptr<void> m_record; // outlives the lock, declared first
    std::unique_lock<std::mutex> m_lock;
  };
  // Called under the device-list lock: the claim, or nothing while a pass runs on the device or
  // something is queued on it.
  std::optional<Claim> TryClaimDevice(const CIDevice* device);
  // Queues a task on the device; called under the device-list lock, so that the factory sees it.
  void Queue(const CIDevice* device, std::function<void()> task);
  // Runs what is queued on the device unless a pass holds its claim (the pass runs it after).
  // Called without the device-list lock: a task may close a session whose threads look up the
  // cache.
  void Settle(const CIDevice* device);
  // The same for tasks that wait on the device (closing its session): a device with a login
  // thread has them run there, so the caller, the user interface at a delete, never waits for a
  // device that holds its answers. Without a thread they run here.
  void SettleOnLoginThread(const CIDevice* device);

private:
  struct Record;
  // The device's record, made when it has none; under the login-thread-list lock.
  std::shared_ptr<Record> RecordOf(const CIDevice* device);
  static void Settle(Record& record);
  // The device's record, or null; under the login-thread-list lock.
  std::shared_ptr<Record> FindRecord(const CIDevice* device) const;
  // Starts the record's thread; under the login-thread-list lock.
  void StartThread(Record& record);
  bool IsHeld() const;
  void StartHeld();
  void Run(Record& record);
  void Pass(Record& record, DWORD waitResult);
  void TryLogin(CIDevice* device);
  void DoWork(CIDevice* device);
  int OpenChannel(CIDevice* device, const OPEN_CHANNEL_WORK& work);

  TDeviceCache& m_cache;
  std::atomic<DWORD> m_scanMs{10000};
  std::atomic<DWORD> m_loginMs{10000};
  std::atomic<DWORD> m_mainWindowPollMs{1000};
  WorkerThread m_supervisor;
  mutable TMutex m_listLock; // the login-thread-list lock
  std::unordered_map<const CIDevice*, std::shared_ptr<Record>> m_records;
  bool m_held = false;
  std::vector<std::shared_ptr<Record>> m_heldRecords; // in the order they were asked for
  WinEvent m_released{true};
};
