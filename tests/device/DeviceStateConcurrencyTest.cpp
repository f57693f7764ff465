#include "device/DeviceIndex.h"
#include "device/ObjectRegistry.h"
#include "device/VornChannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Login threads and recording code write channel flags while the device cache adds and removes
// records; no write may touch a freed record.
TEST(DeviceIndexConcurrency, SetAndRemoveRaceSafely) {
  TDeviceIndex* table = CreateDeviceIndex();
  RegisterDeviceIndex(table);
  constexpr unsigned long kIds = 8;
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int w = 0; w < 3; ++w) {
    writers.emplace_back([&, w] {
      int value = 0;
      while (!stop.load()) {
        for (unsigned long id = 1; id <= kIds; ++id) {
          SetDeviceChannelFlag(id, (w * 7 + value) % kDeviceIndexSlots, value % 4, value);
          int out = 0;
          GetDeviceChannelFlag(table, id, 0, 0, &out);
        }
        ++value;
      }
    });
  }
  std::thread cache([&] {
    for (int round = 0; round < 3000; ++round) {
      const unsigned long id = 1 + unsigned(round) % kIds;
      AddDeviceIndex(table, id);
      if (round % 3 == 0)
        RemoveDeviceIndex(table, id);
    }
    stop.store(true);
  });
  cache.join();
  for (std::thread& t : writers)
    t.join();

  // Whatever survived is intact and still answers.
  AddDeviceIndex(table, 1);
  SetDeviceChannelFlag(1, 4, 3, 1);
  int out = 0;
  GetDeviceChannelFlag(table, 1, 4, 3, &out);
  EXPECT_EQ(out, 1);
  DestroyDeviceIndex(table);
  EXPECT_EQ(GetDeviceIndex(), nullptr);
}

// The adapter's threads change a channel's handles and flags while the user-interface thread
// and the login threads read its state; the user-interface thread moves a channel between windows
// while a decoder's draw callback asks which window shows it.
TEST(DeviceStateConcurrency, ChannelStateAndLoginWordsAreSharedSafely) {
  CVornDevice device(nullptr);
  CVornChannel channel(nullptr);
  std::atomic<bool> stop{false};
  int marker = 0;
  std::thread adapter([&] {
    for (int i = 0; i < 20000; ++i) {
      device.SetPlayHandle(i % 2 ? &marker : nullptr, 1 + i % kMaxChannels);
      device.SetRecordState(i % 3 ? RECORD_RUNNING : RECORD_STOPPED, 1 + i % kMaxChannels);
      device.SetLoginHandle(i);
      device.SetLogined(i % 2);
      device.SetRemoved(i % 5 == 0);
      channel.SetParentDevice(i % 2 ? &device : nullptr);
      channel.SetWndIndex(i % 37 - 1);
    }
    stop.store(true);
  });
  std::thread reader([&] {
    long sum = 0;
    while (!stop.load()) {
      for (long ch = 1; ch <= kMaxChannels; ++ch)
        sum += device.IsPlaying(ch) + device.IsShowing(ch) + device.IsRecording(ch) +
               device.IsAlarmRecording(ch);
      sum += device.GetLoginHandle() + device.IsLogined() + device.IsRemoved();
      sum += channel.GetParentDevice() ? 1 : 0;
      sum += channel.GetRTSPPort();
      sum += channel.GetWndIndex() + 1;
    }
    EXPECT_GE(sum, 0);
  });
  RegisterMainWindow(HWND(5));
  adapter.join();
  reader.join();
  EXPECT_EQ(GetMainWindow(), HWND(5));
}
