#pragma once
// The device classes of the adapter layer: each family's device class with the operations that
// speak to its (simulated) devices, over a DevsimDevice engine of its own. The system creates
// these through CreateAdapterDevice; channel objects stay the families' channel classes, whose
// operations go to their parent device with the channel's number.
//
// A copy starts with an engine of its own (not logged in) and keeps the copied handles as values;
// an assignment (the cache reusing a removed object) logs the engine out.
// Recordings write the received stream into the files the system names (RecordFile.h); the record
// slots follow them: a stream handle while any file is open, the alarm flag while the alarm file
// is.

#include "adapters/DeviceEvents.h"
#include "adapters/DevsimDevice.h"
#include "adapters/SnapshotFile.h"
#include "device/DVRDevice.h"
#include "device/DeviceSetupWindow.h"
#include "device/LTP2PDevice.h"
#include "device/OnvifDevice.h"
#include "device/SubChannelTable.h"
#include "device/TUTKP2PDevice.h"
#include "device/TopSeeDevice.h"
#include "device/VornDevice.h"
#include "device/XMDevice.h"
#include "device/ZhiNuoDevice.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// Reaches the engine of an adapter device from code that holds a CIDevice*.
class IAdapterDevice {
public:
  virtual ~IAdapterDevice() = default;
  virtual DevsimDevice& Engine() = 0;
};

template <class Family> class TAdapterDevice : public Family, public IAdapterDevice {
public:
  explicit TAdapterDevice(const _tagDEV_DATA* data)
      : Family(data), m_engine(std::make_unique<DevsimDevice>(*this)) {}
  TAdapterDevice(const TAdapterDevice& other)
      : Family(other), m_channels(other.m_channels),
        m_engine(std::make_unique<DevsimDevice>(*this)) {}
  TAdapterDevice& operator=(const TAdapterDevice& other) {
    Family::operator=(other);
    m_channels = other.m_channels;
    m_engine->Reset();
    return *this;
  }
  ~TAdapterDevice() override { m_engine.reset(); } // stops the session's threads first

  DevsimDevice& Engine() override { return *m_engine; }

  // The channel objects that the trees register with their device.
  CIDevice* GetSubChannel(int index) const override { return m_channels.Get(index); }
  long SetSubChannel(CIDevice* channel, int index) override {
    return m_channels.Set(channel, index);
  }
  void ResetChannelState() override {
    Family::ResetChannelState();
    m_channels.Clear();
  }

  int Login(int) override { return m_engine->Login(); }
  // The family's own configuration window, on the device's login.
  int ShowSetup(QWidget* control) override { return ShowDeviceSetupWindow(this, control); }
  emReturnType GetLastErrorMsg() override { return m_engine->LastError(); }
  // The live view never waits on the device: opens, stream changes and stops run in the order
  // called on the device's login thread (work items 1 and 2), and an open reports its result to
  // the main window (WM_CHANNEL_OPEN_OK or WM_CHANNEL_OPEN_FAILED). A stop empties the channel's
  // slots at once and an open fills them at once, for the caller reads them next (a failed open
  // empties them again). Without login threads (DevsimDevice::SetLiveViewOnLoginThread) they run
  // on the caller's thread.
  int StartLiveView(HWND window, long channel) override {
    Watch(window, channel);
    if (!DevsimDevice::LiveViewOnLoginThread())
      return OpenChannel(window, channel);
    const unsigned call = NextLiveCall(channel);
    Played(1, window, channel);
    {
      std::lock_guard lock(m_pendingMutex);
      m_pendingOpens.emplace_back(channel, call);
    }
    this->HandOverWork(WORK_OPEN_CHANNEL, OPEN_CHANNEL_WORK{window, channel});
    return 1;
  }
  // On the login thread, an open handed over by StartLiveView leaves the slots as the caller has
  // set them since, unless it failed while the caller still wants it.
  int OpenChannel(HWND window, long channel) override {
    const std::optional<unsigned> call = TakePendingOpen(channel);
    const int ok = m_engine->StartLiveView(window, channel);
    // A window the caller took away meanwhile gets none of the frames until the stop that follows.
    if (call && window && !Watches(channel, window))
      m_engine->ForgetWindows(channel, window);
    if (!call)
      return Played(ok, window, channel);
    if (!ok && LiveCall(channel) == *call && !m_engine->IsLiveOpen(channel))
      Stopped(channel);
    return ok;
  }
  // stream: 1 the main stream, 0 the sub stream.
  int ShowVideo(HWND window, int stream, long channel) override {
    if (window) {
      Watch(window, channel);
    } else {
      Unwatch(channel);
      m_engine->ForgetWindows(channel);
    }
    return InLiveViewOrder([this, window, stream, channel] {
      const int ok = m_engine->ShowVideo(window, stream, channel);
      if (LIVE_STREAM_SLOT* slot = this->LiveSlot(channel); ok && slot)
        slot->Showing = window ? 1 : 0;
      return ok;
    });
  }
  int LeaveLiveView(HWND window, long channel) override {
    if (!Unwatch(channel, window))
      return StopLiveView(channel);
    m_engine->ForgetWindows(channel, window);
    return InLiveViewOrder(
        [this, window, channel] { return m_engine->LeaveLiveView(window, channel); });
  }
  int StopLiveView(long channel) override {
    Unwatch(channel);
    m_engine->ForgetWindows(channel);
    const unsigned call = NextLiveCall(channel);
    Stopped(channel);
    return InLiveViewOrder([this, channel, call] {
      const int ok = m_engine->StopLiveView(channel);
      // An open carried out meanwhile has filled them again, unless the caller opened since.
      if (LiveCall(channel) == call)
        Stopped(channel);
      return ok;
    });
  }
  void DisConnectLiveView() override {
    m_engine->DisConnectLiveView();
    for (long channel = 1; channel <= kMaxChannels; ++channel) {
      Unwatch(channel);
      Stopped(channel);
    }
  }
  // A start never waits on the device: where the record stream must be opened first, the file is
  // set up, the opening goes to the login thread and the start answers kRecordStartAsked; the
  // device's answer comes as MSG_RECORD_OPENED or MSG_RECORD_START_FAILED with the file's name.
  int StartRecord(const QString& file, int, long channel) override {
    return StartRecording(file, channel, false);
  }
  int StopRecord(long channel) override { return StopRecording(channel, false, false); }
  int CutRecord(long channel) override { return StopRecording(channel, false, true); }
  int StartAlarmRecord(const QString& file, int, long channel) override {
    return StartRecording(file, channel, true);
  }
  int StopAlarmRecord(long channel) override { return StopRecording(channel, true, false); }
  int CutAlarmRecord(long channel) override { return StopRecording(channel, true, true); }
  void DisConnectRecord(long channel) override {
    StopRecord(channel);
    StopAlarmRecord(channel);
  }
  QString GetRecordPath(long channel) override { return m_engine->GetRecordPath(channel); }
  unsigned long GetBeginRecTime(long channel) override {
    return m_engine->GetBeginRecTime(channel, false);
  }
  unsigned long GetBeginAlarmRecTime(long channel) override {
    return m_engine->GetBeginRecTime(channel, true);
  }
  CONNECT_STATE GetRecordConnectState(long channel) override {
    return m_engine->GetRecordConnectState(channel);
  }
  int Snapshot(const QString& file, int mode, long channel) override {
    return m_engine->Snapshot(file, mode, channel);
  }
  bool ReportsSnapshotResults() const override { return true; }
  QString SnapshotFileFor(const QString& file, int mode) const override {
    return SnapshotTargetFor(file, mode).path;
  }
  int OpenAudio(int on, long channel) override {
    return Flagged(m_engine->OpenAudio(on, channel), &LIVE_STREAM_SLOT::AudioOpen, on, channel);
  }
  int StartTalk(int on, long channel) override {
    return Flagged(m_engine->StartTalk(on, channel), &LIVE_STREAM_SLOT::Talking, on, channel);
  }
  void SetVolume(unsigned long volume, long channel) override {
    m_engine->SetVolume(int(std::min(volume, 100ul)), channel);
  }
  int GetBitRate(unsigned long& rate, unsigned long& rate2, long channel) override {
    const int ok = m_engine->GetBitRate(rate, channel);
    rate2 = ok ? rate : 0;
    return ok;
  }
  int SetRestoreFrame(UINT, long) override { return 1; }
  int GetAVParam(CLIENT_PARAM* param, STREAM_MODE, long) override {
    return param ? m_engine->GetClientParam(*param) : 0;
  }
  int GetClientParam(CLIENT_PARAM& param, long) override { return m_engine->GetClientParam(param); }
  int PTZCommand(int command, int param1, int param2, long channel) override {
    return m_engine->PTZCommand(command, param1, param2, channel);
  }
  int SetServerConfig(void* data, unsigned long size, long channel) override {
    return m_engine->SetServerConfig(data, size, channel);
  }
  int SetShowParam(BYTE b, BYTE c, BYTE s, BYTE h, int restore, long channel) override {
    return m_engine->SetShowParam(b, c, s, h, restore, channel);
  }
  int GetShowParam(BYTE& b, BYTE& c, BYTE& s, BYTE& h, long channel) override {
    return m_engine->GetShowParam(b, c, s, h, channel);
  }
  int Refresh(long channel) override { return m_engine->Refresh(channel); }
  void SetDrawCB(DRAW_CALLBACK callback, unsigned long user, long channel) override {
    m_engine->SetDrawCB(callback, user, channel);
  }
  void ZoomImage(QRect* area, long channel) override { m_engine->ZoomImage(area, channel); }
  // A device asked for channel 0 answers for its first channel.
  CONNECT_STATE GetConnectState(long channel) override {
    return m_engine->GetConnectState(channel ? channel : 1);
  }
  int IsPlaying(long channel) const override { return Family::IsPlaying(channel ? channel : 1); }
  int IsRecording(long channel) const override {
    return Family::IsRecording(channel ? channel : 1);
  }

private:
  // The windows the caller has asked to show a channel, as the caller sees them: whether a window
  // that leaves was the last is known at once, while the engine follows in live-view order.
  void Watch(HWND window, long channel) {
    std::lock_guard lock(m_watchMutex);
    if (window && channel >= 1 && channel <= kMaxChannels &&
        std::find(m_watchers[size_t(channel)].begin(), m_watchers[size_t(channel)].end(), window) ==
            m_watchers[size_t(channel)].end())
      m_watchers[size_t(channel)].push_back(window);
  }
  bool Watches(long channel, HWND window) {
    std::lock_guard lock(m_watchMutex);
    if (channel < 1 || channel > kMaxChannels)
      return false;
    const auto& watchers = m_watchers[size_t(channel)];
    return std::find(watchers.begin(), watchers.end(), window) != watchers.end();
  }
  // Forgets one window of a channel (all without one); the number of windows left.
  size_t Unwatch(long channel, HWND window = HWND()) {
    std::lock_guard lock(m_watchMutex);
    if (channel < 1 || channel > kMaxChannels)
      return 0;
    auto& watchers = m_watchers[size_t(channel)];
    if (window)
      std::erase(watchers, window);
    else
      watchers.clear();
    return watchers.size();
  }
  // Counts the caller's opens and stops of a channel, so that work carried out later on the login
  // thread can tell whether the caller has moved on since.
  unsigned NextLiveCall(long channel) {
    return channel >= 1 && channel <= kMaxChannels ? ++m_liveCalls[size_t(channel)] : 0;
  }
  unsigned LiveCall(long channel) const {
    return channel >= 1 && channel <= kMaxChannels ? m_liveCalls[size_t(channel)].load() : 0;
  }
  // The caller's open that the login thread is carrying out, oldest first.
  std::optional<unsigned> TakePendingOpen(long channel) {
    std::lock_guard lock(m_pendingMutex);
    const auto found = std::find_if(m_pendingOpens.begin(), m_pendingOpens.end(),
                                    [channel](const auto& p) { return p.first == channel; });
    if (found == m_pendingOpens.end())
      return std::nullopt;
    const unsigned call = found->second;
    m_pendingOpens.erase(found);
    return call;
  }
  bool RunsWorkOnLoginThread() const override { return DevsimDevice::LiveViewOnLoginThread(); }
  int StartRecording(const QString& file, long channel, bool alarm) {
    if (!RunsWorkOnLoginThread())
      return Recorded(m_engine->StartRecord(file, channel, alarm), channel);
    bool openLater = false;
    std::optional<devsim::StreamKind> release;
    const int ok =
        Recorded(m_engine->StartRecord(file, channel, alarm, &openLater, &release), channel);
    if (release)
      ReleaseOnLoginThread(channel, *release);
    if (!ok || !openLater)
      return ok;
    this->HandOverTask([this, file, channel, alarm] {
      const int opened = Recorded(m_engine->OpenRecordStream(file, channel, alarm), channel);
      const QByteArray name = file.toUtf8();
      RaiseDeviceEvent(m_engine.get(), opened ? MSG_RECORD_OPENED : MSG_RECORD_START_FAILED,
                       ChannelGlobalId(this, channel), &name);
      return opened;
    });
    return CIDevice::kRecordStartAsked;
  }
  // A stop closes its file at once; the stream it leaves is closed on the login thread, for the
  // device's answer is waited for.
  int StopRecording(long channel, bool alarm, bool handover) {
    if (!RunsWorkOnLoginThread())
      return Recorded(m_engine->StopRecord(channel, alarm, handover), channel);
    std::optional<devsim::StreamKind> release;
    const int ok = Recorded(m_engine->StopRecord(channel, alarm, handover, &release), channel);
    if (release)
      ReleaseOnLoginThread(channel, *release);
    return ok;
  }
  // A stream a recording left is closed after the tasks handed over before, as a stop's is.
  void ReleaseOnLoginThread(long channel, devsim::StreamKind kind) {
    this->HandOverTask([this, channel, kind] {
      m_engine->ReleaseIfUnused(channel, kind);
      return 1;
    });
  }
  // 1 once handed to the login thread; without login threads, the task's own result.
  int InLiveViewOrder(std::function<int()> task) {
    if (!RunsWorkOnLoginThread())
      return task();
    this->HandOverTask(std::move(task));
    return 1;
  }
  int Played(int ok, HWND window, long channel) {
    if (LIVE_STREAM_SLOT* slot = this->LiveSlot(channel); ok && slot) {
      slot->PlayHandle = m_engine.get();
      if (window)
        slot->Showing = 1;
    }
    return ok;
  }
  void Stopped(long channel) {
    if (LIVE_STREAM_SLOT* slot = this->LiveSlot(channel)) {
      slot->PlayHandle = nullptr;
      slot->Showing = 0;
      slot->AudioOpen = 0;
      slot->Talking = 0;
    }
  }
  // The record slot of a channel after its recordings changed.
  int Recorded(int ok, long channel) {
    RECORD_STREAM_SLOT* record = this->RecordSlot(channel);
    LIVE_STREAM_SLOT* live = this->LiveSlot(channel);
    if (!record || !live)
      return ok;
    const bool normal = m_engine->IsRecordingFile(channel, false);
    const bool alarm = m_engine->IsRecordingFile(channel, true);
    record->StreamHandle = normal || alarm ? m_engine.get() : nullptr;
    record->AlarmRecording = alarm ? 1 : 0;
    live->AlarmRecording = alarm ? 1 : 0;
    return ok;
  }
  int Flagged(int ok, std::atomic<int> LIVE_STREAM_SLOT::*flag, int on, long channel) {
    if (LIVE_STREAM_SLOT* slot = this->LiveSlot(channel); ok && slot)
      (slot->*flag) = on ? 1 : 0;
    return ok;
  }

  TSubChannelTable m_channels;
  std::unique_ptr<DevsimDevice> m_engine;
  std::array<std::atomic<unsigned>, kMaxChannels + 1> m_liveCalls{};
  std::mutex m_pendingMutex;
  std::mutex m_watchMutex;
  std::array<std::vector<HWND>, kMaxChannels + 1> m_watchers;
  std::vector<std::pair<long, unsigned>> m_pendingOpens; // channel, the caller's call
};

using TVornDevice = TAdapterDevice<CVornDevice>;
using TOnvifDevice = TAdapterDevice<COnvifDevice>;
using TTUTKP2PDevice = TAdapterDevice<CTUTKP2PDevice>;
using TTopSeeDevice = TAdapterDevice<CTopSeeDevice>;
using TXMDevice = TAdapterDevice<CXMDevice>;
using TZhiNuoDevice = TAdapterDevice<CZhiNuoDevice>;
using TLTP2PDevice = TAdapterDevice<CLTP2PDevice>;
using TDVRDevice = TAdapterDevice<CDVRDevice>;

// A device object of a family's type code with its adapter operations; null for any other code
// (channels, areas, video servers and unknown types are not adapter devices).
CIDevice* CreateAdapterDevice(int type, const _tagDEV_DATA* data);
// The engine of an adapter device, or null.
DevsimDevice* AdapterEngine(CIDevice* device);
// Makes the device cache build its devices with CreateAdapterDevice and drop the session of a
// device it retires, and the device events of a channel carry the channel object's GlobalID.
// The application calls it once at start-up.
void InstallAdapterDevices();
