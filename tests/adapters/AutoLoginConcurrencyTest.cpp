// The device cache with the adapter layer's devices against simulated ones: the login threads'
// messages to the main window, channel opens handed to them, a dropped link logged in again by
// the same thread, and a removed device that lets go of its simulated device until it is reused.
#include "DeviceSimulator.h"
#include "adapters/AdapterDevice.h"
#include "adapters/DeviceEvents.h"
#include "device/DeviceCache.h"
#include "device/DeviceIdentity.h"
#include "device/ObjectRegistry.h"
#include "device/VornChannel.h"

#include "support/MessageRecorder.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr UINT WM_DEVICE_LINK_FAILED = 2077;

// The main frame's part: it takes the login threads' messages and, on a lost link, logs the
// device out and hands it to its login thread again.
class MainFrame : public MessageRecorder {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_DEVICE_LINK_FAILED)
      return MessageRecorder::WindowProc(message, wParam, lParam);
    if (auto* device = dynamic_cast<CIDevice*>(cache->FindByGlobalID(wParam))) {
      device->SetLogined(0);
      cache->StartLoginThread(device);
    }
    return 0;
  }

  TDeviceCache* cache = nullptr;
};

std::atomic<HWND> g_frame;
std::mutex g_alarmsMutex;
std::vector<std::pair<long, unsigned long>> g_alarms; // code, GlobalID

void OnDeviceEvent(void*, long code, void*, void* user) {
  const auto id = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(user));
  if (code == MSG_LINK_FAILED) {
    PostMessage(g_frame, WM_DEVICE_LINK_FAILED, id, 0);
  } else if (code >= MSG_MOTION_DETECT && code <= MSG_ALARM_INPUT) {
    std::lock_guard lock(g_alarmsMutex);
    g_alarms.emplace_back(code, id);
  }
}

bool Alarmed(unsigned long id) {
  std::lock_guard lock(g_alarmsMutex);
  return std::any_of(g_alarms.begin(), g_alarms.end(),
                     [id](const auto& a) { return a.second == id; });
}

class AutoLoginTest : public testing::Test {
protected:
  void SetUp() override {
    SimulatorConfig config;
    config.searchPort = 0;
    sim = std::make_unique<DeviceSimulator>(config);
    QString error;
    ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
    for (const auto& [type, channels] :
         {std::pair{DEVTYPE_VORN, 2}, std::pair{DEVTYPE_VORN, 1}, std::pair{DEVTYPE_XM, 1}}) {
      DeviceConfig device = DeviceConfig::ForType(std::uint32_t(type), sim->DeviceCount());
      device.dataPort = 0;
      device.httpPort = -1;
      device.channels = channels;
      device.main = device.sub = {176, 144, 5};
      ASSERT_GE(sim->AddDevice(device, &error), 0) << error.toStdString();
    }
    sim->Device(2)->SetLoginRefused(true);

    DevsimOptions options;
    options.connectTimeoutMs = Scaled(1000);
    options.requestTimeoutMs = Scaled(2000);
    options.keepAliveMs = Scaled(100);
    options.linkTimeoutMs = Scaled(600);
    options.reconnectIntervalMs = Scaled(100);
    options.reconnectAttempts = 2;
    DevsimDevice::SetSessionOptions(options);
    DevsimDevice::SetLiveViewOnLoginThread(true);
    InstallAdapterDevices();
    CIDevice::st_messageCallback(OnDeviceEvent);
    cache = std::make_unique<TDeviceCache>();
    cache->SetAutoLoginPeriods({30, 50, 10});
    RegisterDeviceCache(cache.get());
    frame.cache = cache.get();
    g_frame = frame.GetSafeHwnd();
    std::lock_guard lock(g_alarmsMutex);
    g_alarms.clear();
  }

  void TearDown() override {
    cache.reset(); // logs every device out before the simulator goes
    RegisterMainWindow(HWND());
    CIDevice::st_messageCallback(nullptr);
    SetChannelIdLookup(nullptr);
    TDeviceCache::SetDeviceMaker(nullptr);
    TDeviceCache::SetDeviceDisconnector(nullptr);
    DevsimDevice::SetSessionOptions({});
  }

  _tagDEV_DATA Record(int index) const {
    const DeviceConfig config = sim->Device(index)->Config();
    _tagDEV_DATA record;
    record.DevType = int(config.type);
    record.DevID = UINT(index + 1);
    record.HostName = config.address;
    record.RTSPPort = config.dataPort;
    record.UserName = config.user;
    record.Password = config.password;
    record.ChannelCount = config.channels;
    record.GlobalID = NextGlobalID();
    return record;
  }
  CIDevice* Add(int index) {
    const _tagDEV_DATA record = Record(index);
    CIDevice* device = cache->CreateDevice(record.DevType, &record);
    cache->AddDevice(device);
    return device;
  }
  CIDevice* AddChannel(CIDevice* device, UINT number) {
    _tagDEV_DATA record;
    record.DevID = 100 + number;
    record.ChannelNumber = number;
    record.GlobalID = NextGlobalID();
    auto* channel = new CVornChannel(&record);
    channel->SetParentDevice(device);
    cache->AddDevice(channel);
    return channel;
  }
  void Publish() { RegisterMainWindow(frame.GetSafeHwnd()); }
  bool LoggedIn(CIDevice* device, int times = 1) {
    return WaitUntil([&] { return frame.Count(WM_DEVICE_LOGIN_OK, device) == times; }, kWaitMs);
  }

  std::unique_ptr<DeviceSimulator> sim;
  MainFrame frame;
  std::unique_ptr<TDeviceCache> cache;
};

} // namespace

TEST_F(AutoLoginTest, LoginAndChannelMessagesArriveInOrder) {
  CIDevice* gate = Add(0);
  CIDevice* yard = Add(1);
  CIDevice* refusing = Add(2);
  AddChannel(gate, 1);
  CIDevice* second = AddChannel(gate, 2);
  WaitUntil([] { return false; }, 200);
  EXPECT_TRUE(frame.messages.empty()) << "nothing before the main window is published";
  EXPECT_EQ(sim->Device(0)->Stats().logins, 0u);

  Publish();
  ASSERT_TRUE(LoggedIn(gate));
  ASSERT_TRUE(LoggedIn(yard));
  ASSERT_TRUE(
      WaitUntil([&] { return frame.Count(WM_DEVICE_LOGIN_FAILED, refusing) >= 2; }, kWaitMs));
  EXPECT_EQ(refusing->GetLastErrorMsg(), RETURN_LOGIN_REFUSED);
  for (UINT message : frame.Of(refusing))
    EXPECT_EQ(message, WM_DEVICE_LOGIN_FAILED);
  EXPECT_EQ(cache->LoginThreadCount(), 3);

  // The open runs on the device's login thread, which reports it.
  EXPECT_EQ(gate->StartLiveView(HWND(), 2), 1);
  EXPECT_EQ(gate->StartLiveView(HWND(), 3), 1) << "handed over: the answer comes by message";
  ASSERT_TRUE(WaitUntil([&] { return frame.Of(gate).size() == 3; }, kWaitMs));
  EXPECT_EQ(frame.Of(gate),
            (std::vector<UINT>{WM_DEVICE_LOGIN_OK, WM_CHANNEL_OPEN_OK, WM_CHANNEL_OPEN_FAILED}))
      << "the device has two channels";
  EXPECT_EQ(gate->IsPlaying(2), 1);
  EXPECT_EQ(gate->IsPlaying(3), 0);
  EXPECT_EQ(frame.Of(yard), (std::vector<UINT>{WM_DEVICE_LOGIN_OK}));

  // A channel's events carry its channel object's GlobalID.
  EXPECT_EQ(sim->Execute("alarm 0 2 motion"), "OK");
  EXPECT_TRUE(WaitUntil([&] { return Alarmed(second->GetGlobalID()); }, kWaitMs));
}

TEST_F(AutoLoginTest, ADroppedLinkLogsInAgainOnTheSameThread) {
  Publish();
  CIDevice* gate = Add(0);
  ASSERT_TRUE(LoggedIn(gate));
  sim->Device(0)->DropLinks(0);
  ASSERT_TRUE(WaitUntil([&] { return frame.Count(WM_DEVICE_LOGIN_FAILED, gate) >= 1; }, kWaitMs))
      << "given up by the session, logged out by the main frame, refused by the device";
  sim->Device(0)->Restore();
  ASSERT_TRUE(LoggedIn(gate, 2));
  EXPECT_EQ(frame.Of(gate).back(), WM_DEVICE_LOGIN_OK);
  EXPECT_EQ(cache->LoginThreadCount(), 1);
  EXPECT_TRUE(cache->HasLoginThread(gate));
}

TEST_F(AutoLoginTest, ARemovedDeviceLetsGoOfItsDeviceUntilReusedWithANewRecord) {
  Publish();
  CIDevice* gate = Add(0);
  CIDevice* channel = AddChannel(gate, 1);
  ASSERT_TRUE(LoggedIn(gate));
  ASSERT_EQ(gate->StartLiveView(HWND(), 1), 1);
  ASSERT_TRUE(WaitUntil([&] { return frame.Count(WM_CHANNEL_OPEN_OK, gate) == 1; }, kWaitMs));
  ASSERT_EQ(sim->Device(0)->Stats().links, 1);
  const unsigned long globalId = gate->GetGlobalID();

  cache->RemoveDevice(gate);
  EXPECT_EQ(cache->FindByGlobalID(globalId), gate) << "still found";
  EXPECT_SOON(gate->GetLoginHandle() == 0 && gate->IsPlaying(1) == 0) << "on its login thread";
  ASSERT_TRUE(WaitUntil([&] { return sim->Device(0)->Stats().links == 0; }, kWaitMs));
  EXPECT_EQ(sim->Execute("alarm 0 1 motion"), "OK");
  const size_t messages = frame.messages.size();
  WaitUntil([] { return false; }, 300);
  EXPECT_FALSE(Alarmed(channel->GetGlobalID())) << "a removed device raises no events";
  EXPECT_EQ(frame.messages.size(), messages) << "and is not logged in";
  EXPECT_EQ(sim->Device(0)->Stats().links, 0);

  const _tagDEV_DATA yard = Record(1);
  ASSERT_EQ(cache->CreateDevice(DEVTYPE_VORN, &yard), gate);
  EXPECT_EQ(gate->GetGlobalID(), globalId);
  EXPECT_EQ(gate->GetRTSPPort(), yard.RTSPPort);
  cache->AddDevice(gate);
  ASSERT_TRUE(LoggedIn(gate, 2));
  EXPECT_EQ(sim->Device(1)->Stats().links, 1) << "logged in where the new record says";
  EXPECT_EQ(sim->Device(0)->Stats().links, 0);
  EXPECT_EQ(cache->LoginThreadCount(), 1);
}

namespace {

// A device of the system's own family that counts the opens carried out on it.
class CountingVorn : public TVornDevice {
public:
  using TVornDevice::TVornDevice;
  int OpenChannel(HWND window, long channel) override {
    ++opens;
    return TVornDevice::OpenChannel(window, channel);
  }
  static inline std::atomic<int> opens{0};
};

} // namespace

// The device keeps silent while the caller (the user-interface thread) opens, switches and stops
// its channels: every call returns at once, a posted message is handled while the opens wait,
// and the results arrive afterwards in the order of the calls, each open carried out once.
TEST_F(AutoLoginTest, AStalledDeviceNeverHoldsTheCallerAndItsResultsArriveInOrder) {
  DevsimOptions options;
  options.keepAliveMs = Scaled(200);
  options.linkTimeoutMs = Scaled(10000); // the stalls below are no link loss
  options.requestTimeoutMs = Scaled(10000);
  DevsimDevice::SetSessionOptions(options);
  TDeviceCache::SetDeviceMaker(
      [](int, const _tagDEV_DATA* data) -> CIDevice* { return new CountingVorn(data); });
  CountingVorn::opens = 0;
  Publish();
  CIDevice* gate = Add(0);
  ASSERT_TRUE(LoggedIn(gate));
  // The device holds until restored; a call that waited for it would come back only at the
  // request time-out, ten times the caller's bound.
  const qint64 answerMs = Scaled(1000);
  constexpr UINT kProbe = 0x7F00;

  sim->Device(0)->FailNext(SimOp::Stream, 1); // the first open, channel 1's, fails
  sim->Device(0)->Stall(0);
  QElapsedTimer calls;
  calls.start();
  EXPECT_EQ(gate->StartLiveView(HWND(), 1), 1);
  EXPECT_EQ(gate->StartLiveView(HWND(), 2), 1);
  EXPECT_EQ(gate->ShowVideo(HWND(0x7101), 0, 2), 1) << "a second window, on the sub stream";
  EXPECT_LT(calls.elapsed(), answerMs);
  PostMessage(frame.GetSafeHwnd(), kProbe, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return frame.Count(kProbe, nullptr) == 1; }, kWaitMs));
  EXPECT_EQ(frame.Of(gate).size(), 1u) << "handled while the opens still waited";
  sim->Device(0)->Restore();

  ASSERT_TRUE(WaitUntil([&] { return frame.Of(gate).size() == 3; }, kWaitMs));
  EXPECT_EQ(frame.Of(gate),
            (std::vector<UINT>{WM_DEVICE_LOGIN_OK, WM_CHANNEL_OPEN_FAILED, WM_CHANNEL_OPEN_OK}));
  EXPECT_EQ(CountingVorn::opens, 2) << "each open carried out once";
  EXPECT_EQ(gate->IsPlaying(1), 0);
  EXPECT_EQ(gate->IsPlaying(2), 1);
  ASSERT_TRUE(WaitUntil([&] { return gate->GetConnectState(2) == CONNECT_OK; }, kWaitMs));

  sim->Device(0)->Stall(0);
  calls.restart();
  EXPECT_EQ(gate->StopLiveView(2), 1);
  EXPECT_LT(calls.elapsed(), answerMs);
  EXPECT_EQ(gate->IsPlaying(2), 0) << "the slots empty at once";
  sim->Device(0)->Restore();
  ASSERT_TRUE(WaitUntil([&] { return gate->GetConnectState(2) != CONNECT_OK; }, kWaitMs));
}
