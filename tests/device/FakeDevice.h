#pragma once
// A device family for the device cache's tests, installed as the cache's maker: it logs in when
// its record's password is "good" (reading its record as an adapter does), opens the channels up
// to its channel count, hands live views to its login thread as an adapter does, and counts what
// the cache asks of it. A Login and a disconnection that overlap are recorded.

#include "device/DeviceCache.h"
#include "device/DeviceIdentity.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class FakeDevice : public CIDevice {
public:
  explicit FakeDevice(const _tagDEV_DATA* data) : CIDevice(data) {}

  static inline std::atomic<int> loginDelayMs{0};
  // Set by a test: what a disconnection waits for first, as the close of a session whose device
  // holds its answers.
  static inline std::function<void()> disconnectWait;

  int Login(int) override {
    ++logins;
    inLogin = true;
    const bool accepted = !GetHostName().isEmpty() && GetUserNameW() == u"admin" &&
                          GetPassword() == u"good" && GetRTSPPort() > 0;
    if (const int delay = loginDelayMs)
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    connected = accepted;
    SetLoginHandle(accepted ? 1 : 0);
    inLogin = false;
    return accepted ? 1 : 0;
  }
  int OpenChannel(HWND, long channel) override {
    ++opens;
    if (!connected || channel < 1 || channel > GetChannelCount())
      return 0;
    SetPlayHandle(this, channel);
    return 1;
  }
  // What an adapter does: the open runs on the login thread, whose result the caller waits for.
  int StartLiveView(HWND window, long channel) override {
    return std::max(0, HandOver(WORK_OPEN_CHANNEL, OPEN_CHANNEL_WORK{window, channel}));
  }
  // A work item of any kind for the login thread; its result, -1 when no thread took it in time.
  int HandOver(unsigned long type, std::optional<OPEN_CHANNEL_WORK> open) {
    std::lock_guard lock(m_workMutex);
    return RunOnLoginThread(type, open, 5000).value_or(-1);
  }
  void DisConnectLiveView() override {
    ++liveViewDisconnects;
    for (long channel = 1; channel <= kMaxChannels; ++channel)
      SetPlayHandle(nullptr, channel);
  }
  int StopRecord(long channel) override {
    ++recordStops;
    SetRecordState(RECORD_STOPPED, channel);
    return 1;
  }
  int StopAlarmRecord(long channel) override {
    ++alarmRecordStops;
    if (RECORD_STREAM_SLOT* slot = RecordSlot(channel))
      slot->AlarmRecording = 0;
    return 1;
  }
  // Recording as the adapters track it: a record stream while a record state is set.
  void SetRecording(long channel, bool on) {
    if (RECORD_STREAM_SLOT* slot = RecordSlot(channel)) {
      slot->StreamHandle = on ? this : nullptr;
      slot->RecordState = on ? RECORD_RUNNING : RECORD_STOPPED;
    }
  }
  void SetAlarmRecording(long channel, bool on) {
    if (RECORD_STREAM_SLOT* slot = RecordSlot(channel)) {
      slot->StreamHandle = on ? this : nullptr;
      slot->AlarmRecording = on ? 1 : 0;
    }
    if (LIVE_STREAM_SLOT* slot = LiveSlot(channel)) {
      slot->PlayHandle = on ? this : nullptr;
      slot->AlarmRecording = on ? 1 : 0;
    }
  }
  void DisConnectRecord(long channel) override {
    if (IsRecording(channel))
      StopRecord(channel);
    if (GetAlarmRecordState(channel))
      StopAlarmRecord(channel);
  }
  CONNECT_STATE GetRecordConnectState(long channel) override {
    const RECORD_STREAM_SLOT* slot = RecordSlot(channel);
    return slot && slot->StreamHandle.load() ? CONNECT_OK : CONNECT_NONE;
  }

  // The cache's disconnector for these devices.
  static void Disconnect(CIDevice* device) {
    if (auto* fake = dynamic_cast<FakeDevice*>(device)) {
      if (disconnectWait)
        disconnectWait();
      if (fake->inLogin)
        fake->overlapped = true;
      fake->connected = false;
      ++fake->disconnects;
    }
  }
  static CIDevice* Make(int, const _tagDEV_DATA* data) { return new FakeDevice(data); }

  std::atomic<int> logins{0};
  std::atomic<int> opens{0};
  std::atomic<bool> connected{false};
  std::atomic<bool> inLogin{false};
  std::atomic<bool> overlapped{false};
  std::atomic<int> disconnects{0};
  std::atomic<int> liveViewDisconnects{0};
  std::atomic<int> recordStops{0};
  std::atomic<int> alarmRecordStops{0};

private:
  std::mutex m_workMutex;
};

// Installs the fake family for the life of a test.
struct FakeFamilyScope {
  FakeFamilyScope() {
    TDeviceCache::SetDeviceMaker(FakeDevice::Make);
    TDeviceCache::SetDeviceDisconnector(FakeDevice::Disconnect);
  }
  ~FakeFamilyScope() {
    TDeviceCache::SetDeviceMaker(nullptr);
    TDeviceCache::SetDeviceDisconnector(nullptr);
  }
};

// A device record as the loaders fill it.
inline _tagDEV_DATA DeviceRecord(int type, UINT devId, const QString& host = "10.0.0.1",
                                 int port = 8200, const QString& password = "good") {
  _tagDEV_DATA data;
  data.DevType = type;
  data.DevID = devId;
  data.HostName = host;
  data.RTSPPort = port;
  data.UserName = "admin";
  data.Password = password;
  data.ChannelCount = 4;
  data.DeviceName = QString("Device %1").arg(devId);
  data.GlobalID = NextGlobalID();
  return data;
}
