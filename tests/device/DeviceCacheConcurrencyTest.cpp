// The device cache under load: several threads add, remove and reuse devices, channels and
// areas, look them up, log devices out and hand channel opens to the login threads, while the
// supervisor and the login threads run with millisecond periods. Nothing may race or deadlock,
// no login may overlap a disconnection, and every removed device ends disconnected.
#include "FakeDevice.h"

#include "device/ObjectRegistry.h"
#include "device/VornChannel.h"

#include "support/MessageRecorder.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr int kTypes[] = {DEVTYPE_VORN, DEVTYPE_ONVIF, DEVTYPE_DVS, DEVTYPE_GENERIC};
const QString kHosts[] = {"10.0.0.1", "10.0.0.2", "10.0.0.3"};

// Adds devices (some with a channel), removes the oldest of its own and so reuses removed ones;
// every device object it was given goes into created.
void Churn(TDeviceCache& cache, int seed, int rounds, std::set<CIDevice*>* created) {
  std::mt19937 random{unsigned(seed)};
  std::vector<CIDevice*> mine;
  for (int i = 0; i < rounds; ++i) {
    const int type = kTypes[random() % std::size(kTypes)];
    const _tagDEV_DATA record = DeviceRecord(type, UINT(random() % 20), kHosts[random() % 3], 8200,
                                             random() % 4 ? "good" : "wrong");
    CIDevice* device = cache.CreateDevice(type, &record);
    cache.AddDevice(device);
    created->insert(device);
    mine.push_back(device);
    if (random() % 3 == 0) {
      _tagDEV_DATA channelRecord = DeviceRecord(DEVTYPE_CHANNEL, 100 + UINT(i % 50));
      channelRecord.ChannelNumber = 1 + random() % 4;
      auto* channel = new CVornChannel(&channelRecord);
      channel->SetParentDevice(device);
      cache.AddDevice(channel);
      if (random() % 2)
        cache.RemoveDevice(channel);
    }
    if (mine.size() > 4) {
      cache.RemoveDevice(mine.front());
      mine.erase(mine.begin());
    }
  }
}

void LookUp(TDeviceCache& cache, const std::atomic<bool>& stop) {
  std::vector<CDeviceBase*> found;
  while (!stop) {
    for (UINT id = 0; id < 20; ++id) {
      if (auto* device = dynamic_cast<CIDevice*>(cache.FindDeviceByID(id)))
        cache.ChannelGlobalIDOf(device, 1);
      cache.FindByHostAndPort(kHosts[id % 3], 8200);
      cache.FindChannelByID(100 + id);
      cache.FindByGlobalIDOrArea(id);
    }
    cache.GetPlayingChannels(found);
    cache.GetRecordingChannels(found);
    cache.GetAlarmRecordingChannels(found);
    cache.GetCameras(found);
    cache.RQueryDevice("Device 1", found);
  }
}

// What the link-failure handling and the video grid do from the user-interface thread.
void LogOutAndOpen(TDeviceCache& cache, const std::atomic<bool>& stop) {
  std::mt19937 random{7};
  while (!stop) {
    auto* device = dynamic_cast<FakeDevice*>(cache.FindDeviceByID(UINT(random() % 20)));
    if (!device)
      continue;
    if (random() % 2) {
      device->SetLogined(0);
      cache.StartLoginThread(device);
    } else {
      device->StartLiveView(HWND(), long(1 + random() % 4));
    }
  }
}

void Areas(TDeviceCache& cache, const std::atomic<bool>& stop) {
  for (UINT i = 0; !stop; ++i) {
    _tagDEV_DATA record = DeviceRecord(DEVTYPE_AREA, i % 5);
    auto* area = new CDevArea(&record);
    cache.AddArea(area);
    cache.FindAreaByID(i % 5);
    if (i % 2)
      cache.RemoveDevice(area);
  }
}

} // namespace

TEST(DeviceCacheConcurrency, ChurnLookUpsAndLoginsRaceSafely) {
  FakeFamilyScope family;
  FakeDevice::loginDelayMs = 1;
  MessageRecorder window;
  RegisterMainWindow(window.GetSafeHwnd());
  auto cache = std::make_unique<TDeviceCache>();
  cache->SetAutoLoginPeriods({2, 2, 1});
  cache->StartAutoLogin();

  std::atomic<bool> stop{false};
  std::atomic<int> churnersDone{0};
  std::vector<std::thread> threads;
  constexpr int kChurners = 3;
  std::set<CIDevice*> created[kChurners];
  for (int seed = 1; seed <= kChurners; ++seed)
    threads.emplace_back([&, seed] {
      Churn(*cache, seed, 1500, &created[seed - 1]);
      ++churnersDone;
    });
  threads.emplace_back([&] { LookUp(*cache, stop); });
  threads.emplace_back([&] { LogOutAndOpen(*cache, stop); });
  threads.emplace_back([&] { Areas(*cache, stop); });

  // The user-interface thread keeps taking the posted messages; a deadlock ends the run.
  if (!WaitUntil([&] { return churnersDone == kChurners; }, 120000)) {
    std::fprintf(stderr, "The device cache deadlocked.\n");
    std::abort();
  }
  stop = true;
  for (std::thread& t : threads)
    t.join();

  // One thread per listed auto-login device, removed ones included, until the threads are
  // stopped. Every device object was made by the churners (a removed one is reused, never freed).
  std::set<CIDevice*> autoLogin;
  for (const std::set<CIDevice*>& made : created)
    for (CIDevice* device : made)
      if (IsAutoLoginType(device))
        autoLogin.insert(device);
  EXPECT_EQ(cache->LoginThreadCount(), int(autoLogin.size()));
  cache->StopAutoLogin();
  EXPECT_EQ(cache->LoginThreadCount(), 0);
  WaitUntil([&] { return false; }, 50);
  EXPECT_FALSE(window.messages.empty());

  for (CIDevice* device : autoLogin) {
    auto* fake = dynamic_cast<FakeDevice*>(device);
    ASSERT_TRUE(fake);
    EXPECT_FALSE(fake->overlapped) << "a login overlapped a disconnection";
    if (fake->IsRemoved()) {
      EXPECT_FALSE(fake->connected) << "a removed device stayed connected";
      EXPECT_EQ(fake->IsLogined(), 0);
    }
  }
  cache.reset();
  RegisterMainWindow(HWND());
  FakeDevice::loginDelayMs = 0;
}
