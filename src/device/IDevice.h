#pragma once
// The operations on a live device object, in the order of the interface every family shares:
// login, live streams into windows, local and alarm recording, snapshots, audio and talk, PTZ,
// colour parameters, connection and record states and the handles kept per channel.
//
// The device families override the operations that speak to devices. This class answers the
// ones a family does not support: failure (0, null, not connected, nothing recorded), or the
// defaults below (no sub-channels, no parent, no channel open, no volume, no enhancement).
//
// Channel arguments are channel numbers 1 to 32; per-channel state is kept in one live slot and
// one record slot per number, and a number outside that range reads as nothing and changes
// nothing. The words other threads read (the removed flag, the login handle, the work item, the
// slots) are atomics; the events are shared with every copy of the object. A pending work item
// is not copied: it is carried out once, for the object it was handed to.

#include "device/DeviceBase.h"
#include "device/DeviceWork.h"
#include "platform/WinEvent.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QRect;
class QWidget;

// A channel's live stream. The adapter sets the flags; they count only while the channel plays.
struct LIVE_STREAM_SLOT {
  std::atomic<void*> PlayHandle{nullptr}; // non-null while the channel plays
  std::atomic<int> Showing{0};
  std::atomic<int> AlarmRecording{0};
  std::atomic<int> AudioOpen{0};
  std::atomic<int> Talking{0};
  std::atomic<std::intptr_t> Adapter[11]{}; // the adapter's own
  void CopyFrom(const LIVE_STREAM_SLOT& other);
};

// A channel's record stream and its local recording.
struct RECORD_STREAM_SLOT {
  std::atomic<void*> StreamHandle{nullptr};
  std::atomic<RECORD_STATE> RecordState{RECORD_STOPPED};
  std::atomic<int> AlarmRecording{0};
  std::atomic<std::intptr_t> Adapter[13]{}; // the adapter's own
  void CopyFrom(const RECORD_STREAM_SLOT& other);
};

class CIDevice : public CDeviceBase {
public:
  CIDevice();
  explicit CIDevice(const _tagDEV_DATA* data); // null builds the record's defaults
  CIDevice(const CIDevice& other);             // shares the other's events
  CIDevice& operator=(const CIDevice& other);
  ~CIDevice() override;

  virtual void SetDrawCB(DRAW_CALLBACK callback, unsigned long user, long channel);
  virtual void SetVolume(unsigned long /*volume*/, long /*channel*/) {}
  virtual CIDevice* GetSubChannel(int /*index*/) const { return nullptr; }
  virtual long SetSubChannel(CIDevice* /*channel*/, int /*index*/) { return -1; }
  virtual CIDevice* GetParentDevice() const { return nullptr; }
  virtual int SetParentDevice(CIDevice* /*device*/) { return 0; }
  virtual int Login(int mode);
  virtual int StartLiveView(HWND window, long channel);
  virtual int OpenChannel(HWND /*window*/, long /*channel*/) { return 0; }
  virtual int StopLiveView(long channel);
  // One window stops showing the channel; the stream stops with the last window that showed it.
  virtual int LeaveLiveView(HWND /*window*/, long channel) { return StopLiveView(channel); }
  virtual int ShowVideo(HWND window, int stream, long channel);
  // 1 when recording, 0 when refused, kRecordStartAsked when the file is set up and the device is
  // still asked for its stream: its answer comes later as a record event with the file's name.
  virtual int StartRecord(const QString& file, int seconds, long channel);
  static constexpr int kRecordStartAsked = 2;
  virtual int StopRecord(long channel);
  // Ends a file that the next StartRecord of the channel continues at once (a cut): an adapter
  // may keep the frames in between for it.
  virtual int CutRecord(long channel) { return StopRecord(channel); }
  virtual int StartAlarmRecord(const QString& file, int seconds, long channel);
  virtual int StopAlarmRecord(long channel);
  // The same cut for an alarm recording's file.
  virtual int CutAlarmRecord(long channel) { return StopAlarmRecord(channel); }
  virtual int Snapshot(const QString& file, int mode, long channel);
  // Whether the device reports the result of a snapshot asked in mode 0 itself, by its events:
  // the caller then tells no failure of its own, so that one failure is told once.
  virtual bool ReportsSnapshotResults() const { return false; }
  // The file a snapshot asked for file in mode writes (a name the picture's kind follows).
  virtual QString SnapshotFileFor(const QString& file, int /*mode*/) const { return file; }
  virtual int OpenAudio(int on, long channel);
  virtual int StartTalk(int on, long channel);
  virtual int GetBitRate(unsigned long& rate, unsigned long& rate2, long channel);
  virtual int SetRestoreFrame(UINT frames, long channel);
  virtual int GetAVParam(CLIENT_PARAM* param, STREAM_MODE stream, long channel);
  virtual int PTZCommand(int command, int param1, int param2, long channel);
  virtual int SetServerConfig(void* data, unsigned long size, long channel);
  virtual int SetShowParam(BYTE brightness, BYTE contrast, BYTE saturation, BYTE hue, int restore,
                           long channel);
  virtual int GetShowParam(BYTE& brightness, BYTE& contrast, BYTE& saturation, BYTE& hue,
                           long channel);
  virtual int Refresh(long channel);
  virtual void SetStopDeviceFlag(STREAM_MODE stream);
  virtual void DisConnectLiveView();
  virtual void DisConnectRecord(long channel);
  virtual void SetVideoEnhanceMode(int /*mode*/) {}
  virtual void UseOverlay(int on, unsigned long color, long channel);
  virtual void ZoomImage(QRect* area, long channel);
  virtual int GetClientParam(CLIENT_PARAM& param, long channel);
  virtual void ShowToScale(int mode, long channel);
  virtual CONNECT_STATE GetConnectState(long channel);
  virtual CONNECT_STATE GetRecordConnectState(long channel);
  virtual RECORD_STATE GetRecordState(long channel); // the state SetRecordState stored
  virtual int GetAlarmRecordState(long channel);     // the record stream's alarm flag
  virtual QString GetRecordPath(long channel);
  // The state of a channel from its slots: the live flags count only while it plays.
  virtual int IsShowing(long channel) const;
  virtual int IsPlaying(long channel) const;
  virtual int IsRecording(long channel) const; // record stream open and a record state set
  virtual int IsAlarmRecording(long channel) const;
  virtual int IsOpenAudio(long channel) const;
  virtual int IsTalking(long channel) const;
  virtual void SetRecordState(RECORD_STATE state, long channel);
  // The device's own setup, shown with the owner's configuration control; 1 when it showed.
  virtual int ShowSetup(QWidget* control);
  virtual long GetLoginHandle() const { return m_loginHandle.load(); }
  virtual void SetLoginHandle(long handle) { m_loginHandle.store(handle); }
  virtual void* GetPlayHandle(long channel) const;
  virtual void SetPlayHandle(void* handle, long channel);
  virtual emReturnType GetLastErrorMsg();
  virtual unsigned long GetBeginRecTime(long channel);
  virtual unsigned long GetBeginAlarmRecTime(long channel);

  // The adapter layer defines these three: set up and release the adapters, and register the
  // one device-event callback.
  static void InitalDeviceInterface(HWND mainWindow);
  static void ReleaseDeviceInterface();
  static void st_messageCallback(DEVICE_MESSAGE_CALLBACK callback);
  // The stream that local recordings of every device take.
  static void SetRecordStreamMode(STREAM_MODE mode) { m_record_streamMode.store(mode); }
  static STREAM_MODE GetRecStreamMode() { return m_record_streamMode.load(); }

  int bIsVideoDevice() const { return !IsCamera() && !IsRegion(); } // a device with channels

  // Set when the device cache retired the object; it stays listed and is reused.
  int IsRemoved() const { return m_removed.load(); }
  void SetRemoved(int removed) { m_removed.store(removed); }
  // The logged-in event, read without waiting.
  int IsLogined() const { return m_loggedIn->IsSet() ? 1 : 0; }
  void SetLogined(int loggedIn);
  // The work item that the adapter hands to the device's login thread (DeviceWork.h).
  WinEvent* GetWorkEvent() const { return m_workEvent.get(); }
  // The next pending item's type and open record (valid while it is pending); 0 and null for
  // none.
  void GetWorkInfomation(unsigned long& type, void*& info) const;
  // The login thread's side: the oldest pending item, now the taker's to carry out and finish;
  // null when there is none (withdrawn, or the event came without an item). While more wait, the
  // work event stays signalled.
  std::shared_ptr<TDeviceWork> TakeWork();
  void SetWorkFinishEvent() { m_workFinished->Set(); }
  // Runs call on the device's login thread, in order with its other work, and returns at once:
  // the user interface never waits on a device. done then gets the call's result on that thread,
  // or 0 when the work was dropped unrun (the device retired). Without a login thread
  // (RunsWorkOnLoginThread) both run here at once.
  void RunDeviceCall(std::function<int()> call, std::function<void(int)> done = {});
  // A PTZ command whose result no one waits for.
  void SendPTZCommand(int command, int param1, int param2, long channel);
  // Nothing plays, records or waits as work on any channel: the state of an object that the
  // device cache reuses for another device.
  virtual void ResetChannelState();

protected:
  virtual void* ConnectDevice(STREAM_MODE stream, unsigned long param);
  // True when the device's work is carried out by its login thread.
  virtual bool RunsWorkOnLoginThread() const { return false; }

  // The adapter's side of the work item: the new item waits after those still pending, the login
  // thread carries them out in the order handed over, and the work event is signalled; the
  // caller may wait on the item or leave it to report by itself.
  std::shared_ptr<TDeviceWork> HandOverWork(unsigned long type,
                                            std::optional<OPEN_CHANNEL_WORK> open);
  // The adapter's own work (WORK_ADAPTER_TASK), in order with the opens handed over.
  std::shared_ptr<TDeviceWork> HandOverTask(std::function<int()> task);
  // Takes back an item that is still pending: true when no one took it, so the caller carries
  // it out itself; false when the login thread has it (its result comes through the item).
  bool WithdrawWork(const std::shared_ptr<TDeviceWork>& work);
  // Hands an item over and waits up to waitMs for the login thread to take it: the result of the
  // work it carried out, or nothing when no thread took it (withdrawn: the caller does it).
  std::optional<int> RunOnLoginThread(unsigned long type, std::optional<OPEN_CHANNEL_WORK> open,
                                      DWORD waitMs);
  WinEvent* GetWorkFinishEvent() const { return m_workFinished.get(); }

  // The slots of a channel number; null outside 1 to 32.
  LIVE_STREAM_SLOT* LiveSlot(long channel);
  const LIVE_STREAM_SLOT* LiveSlot(long channel) const;
  RECORD_STREAM_SLOT* RecordSlot(long channel);
  const RECORD_STREAM_SLOT* RecordSlot(long channel) const;

  // The families that track alarm recording on the record stream answer IsAlarmRecording so.
  int IsAlarmRecordingOnRecordStream(long channel) const;

  std::atomic<std::intptr_t> m_adapterWords[4]{};
  std::atomic<int> m_removed{0};
  std::shared_ptr<WinEvent> m_loggedIn;
  std::atomic<long> m_loginHandle{0}; // 0 = not logged in
  std::atomic<std::intptr_t> m_adapterWord{0};
  std::shared_ptr<WinEvent> m_workEvent;
  mutable std::mutex m_workItemMutex;              // guards m_work
  std::deque<std::shared_ptr<TDeviceWork>> m_work; // the pending items, oldest first
  std::shared_ptr<WinEvent> m_workFinished;
  // The channels' slots, made at their first change: a thousand devices of a few channels each
  // would otherwise carry 32 of each, zeroed, in every object.
  struct CHANNEL_SLOTS {
    std::array<LIVE_STREAM_SLOT, kMaxChannels> live;
    std::array<RECORD_STREAM_SLOT, kMaxChannels> record;
  };
  std::atomic<CHANNEL_SLOTS*> m_slots{nullptr}; // owned
  QString m_adapterText;

  static inline std::atomic<STREAM_MODE> m_record_streamMode{STREAM_MAIN};

private:
  std::shared_ptr<TDeviceWork> Enqueue(std::shared_ptr<TDeviceWork> work);
  void CopyDeviceState(const CIDevice& other);
  CHANNEL_SLOTS& Slots();
  // The slots as they stand: the unchanged ones when none were made yet.
  const CHANNEL_SLOTS& SlotsOrEmpty() const;
  int LiveFlagWhilePlaying(long channel, std::atomic<int> LIVE_STREAM_SLOT::*flag) const;
};
