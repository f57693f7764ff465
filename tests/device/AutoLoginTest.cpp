// The login threads and their supervisor with millisecond periods: what reaches the main window,
// when devices log in again, and which devices get a thread at all.
#include "FakeDevice.h"

#include "device/DVS.h"
#include "device/DeviceIndex.h"
#include "device/ObjectRegistry.h"
#include "device/VornChannel.h"

#include "support/MessageRecorder.h"
#include "support/WaitUntil.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Each test drives a real TDeviceCache whose devices are fakes. Adding a device of an auto-login
// type is enough to start its login thread, but that thread logs in only once Publish has
// registered the recorder's window. The results come back as messages, which arrive while
// WaitUntil runs the event loop. So a test chooses what happens before and after publishing, and
// reads its outcome from the recorder and the devices' counters.
class AutoLoginTest : public testing::Test {
protected:
  // Pass multiplies its count by the 20 set here, so the two must change together.
  void SetUp() override { cache->SetAutoLoginPeriods({20, 20, 5}); }
  void TearDown() override {
    cache.reset(); // stops its threads before the main window goes
    // The registered window outlives the fixture, so it is set back to none; otherwise the next
    // test would not start in the unpublished state that the waiting tests rely on.
    RegisterMainWindow(HWND());
  }

  // The cast gives null for a type that is not built as a FakeDevice, so only the auto-login types
  // belong here; the DVS and generic devices are created directly in their test.
  FakeDevice* Add(int type, UINT devId, const QString& password = "good") {
    const _tagDEV_DATA record = DeviceRecord(type, devId, "10.0.0.1", 8200, password);
    auto* device = dynamic_cast<FakeDevice*>(cache->CreateDevice(type, &record));
    cache->AddDevice(device);
    return device;
  }
  void Publish() { RegisterMainWindow(window.GetSafeHwnd()); }
  // Runs the event loop for a few of the threads' periods.
  void Pass(int periods = 5) {
    // The condition never holds, so the wait runs its full time: 5 periods give 5 * 20 = 100 ms.
    // Tests use this to show that something does not happen, which no condition can signal.
    WaitUntil([] { return false; }, periods * 20);
  }

  // Members are destroyed in reverse order, so the fake family is in place before the cache is
  // made and stays until after the cache has gone.
  FakeFamilyScope family;
  MessageRecorder window;
  std::unique_ptr<TDeviceCache> cache = std::make_unique<TDeviceCache>();
};

} // namespace

TEST_F(AutoLoginTest, LoginsWaitForTheMainWindowThenReportInOrder) {
  FakeDevice* good = Add(DEVTYPE_VORN, 1);
  FakeDevice* bad = Add(DEVTYPE_XM, 2, "wrong");
  Pass();
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(good->logins + bad->logins, 0) << "no login before the main window is published";

  Publish();
  // Three failures prove that the thread keeps trying after a refusal. They also give the good
  // device's thread time for a needless second login, which the next checks would notice.
  ASSERT_TRUE(WaitUntil([&] { return window.Count(WM_DEVICE_LOGIN_FAILED, bad) >= 3; }));
  EXPECT_EQ(window.Of(good), (std::vector<UINT>{WM_DEVICE_LOGIN_OK}));
  EXPECT_EQ(good->logins, 1) << "a logged-in device is left alone";
  EXPECT_EQ(good->IsLogined(), 1);
  EXPECT_EQ(bad->IsLogined(), 0);
  for (UINT message : window.Of(bad))
    EXPECT_EQ(message, WM_DEVICE_LOGIN_FAILED);

  // Logged out by the link-failure handling: logged in again by the same thread.
  good->SetLogined(0);
  // The recorder keeps the first success, so the second login brings the count to 2.
  ASSERT_TRUE(WaitUntil([&] { return window.Count(WM_DEVICE_LOGIN_OK, good) == 2; }));
  EXPECT_EQ(good->logins, 2);
  EXPECT_EQ(cache->LoginThreadCount(), 2);
}

TEST_F(AutoLoginTest, OnlyDevicesOfTheAutoLoginTypesGetOneThreadEach) {
  Publish();
  const _tagDEV_DATA record = DeviceRecord(DEVTYPE_DVS, 1);
  CIDevice* dvs = cache->CreateDevice(DEVTYPE_DVS, &record);
  CIDevice* generic = cache->CreateDevice(DEVTYPE_GENERIC, &record);
  cache->AddDevice(dvs);
  cache->AddDevice(generic);
  auto* channel = new CVornChannel(&record);
  // The shared record was made for DEVTYPE_DVS, so the channel is given its own type code.
  channel->SetDevType(DEVTYPE_CHANNEL);
  cache->AddDevice(channel);
  auto* area = new CDevArea(&record);
  cache->AddDevice(area); // even listed like a device
  // A braced list in a range-for needs elements of one type, hence the casts of the channel and
  // the area.
  for (CIDevice* object :
       {dvs, generic, static_cast<CIDevice*>(channel), static_cast<CIDevice*>(area)})
    cache->StartLoginThread(object);
  cache->StartLoginThread(nullptr);
  // With the supervisor running, all three ways to a thread have been tried on these objects:
  // being added, being asked for by name, and being found by the supervisor.
  cache->StartAutoLogin();
  Pass();
  EXPECT_EQ(cache->LoginThreadCount(), 0);
  EXPECT_TRUE(window.messages.empty());

  for (int type : {64, 16, 18, 128, 256, 20, 22, 288}) {
    FakeDevice* device = Add(type, UINT(type));
    // Adding the device already started its thread, so this second request must change nothing;
    // the total of 8 below would otherwise be higher.
    cache->StartLoginThread(device);
    EXPECT_TRUE(cache->HasLoginThread(device)) << type;
  }
  EXPECT_EQ(cache->LoginThreadCount(), 8);
  // Each device logs in once and is then left alone, so eight devices give exactly eight messages.
  ASSERT_TRUE(WaitUntil([&] { return window.messages.size() == 8; }));
  Pass();
  EXPECT_EQ(cache->LoginThreadCount(), 8) << "the supervisor starts no second thread";
}

TEST_F(AutoLoginTest, SupervisorStartsThreadsForDevicesThatAreNotLoggedIn) {
  Publish();
  FakeDevice* waiting = Add(DEVTYPE_VORN, 1, "wrong");
  FakeDevice* loggedIn = Add(DEVTYPE_VORN, 2);
  FakeDevice* removed = Add(DEVTYPE_VORN, 3, "wrong");
  ASSERT_TRUE(WaitUntil([&] { return loggedIn->IsLogined() == 1; }));
  cache->RemoveDevice(removed);
  // Stopping ends the login threads as well as the supervisor, so a thread seen later can only
  // come from the restart.
  cache->StopAutoLogin();
  EXPECT_EQ(cache->LoginThreadCount(), 0);

  cache->StartAutoLogin();
  ASSERT_TRUE(WaitUntil([&] { return cache->HasLoginThread(waiting); }));
  // Time for the supervisor to look through the list again, in case it would also start a thread
  // for the logged-in or the removed device.
  Pass();
  EXPECT_FALSE(cache->HasLoginThread(loggedIn));
  EXPECT_FALSE(cache->HasLoginThread(removed));
  EXPECT_EQ(cache->LoginThreadCount(), 1);
}

// A start-up with many devices holds their threads back until the supervisor runs and they are
// released: then one each, whoever asked, and afterwards a new device gets its thread at once.
TEST_F(AutoLoginTest, HeldLoginThreadsStartWithTheSupervisorOneEach) {
  Publish();
  cache->HoldLoginThreads();
  FakeDevice* gate = Add(DEVTYPE_VORN, 1);
  FakeDevice* yard = Add(DEVTYPE_XM, 2);
  // Gate is now asked for twice, by Add and by this call, and yard once. After the release the
  // count must still be 2.
  cache->StartLoginThread(gate);
  Pass();
  EXPECT_EQ(cache->LoginThreadCount(), 0);
  EXPECT_EQ(gate->logins + yard->logins, 0) << "held";

  cache->StartAutoLogin();
  Pass();
  EXPECT_EQ(cache->LoginThreadCount(), 0);
  EXPECT_EQ(gate->logins + yard->logins, 0) << "held until released";

  cache->ReleaseLoginThreads();
  ASSERT_TRUE(WaitUntil([&] {
    return window.Count(WM_DEVICE_LOGIN_OK, gate) == 1 &&
           window.Count(WM_DEVICE_LOGIN_OK, yard) == 1;
  }));
  EXPECT_EQ(cache->LoginThreadCount(), 2);
  EXPECT_EQ(gate->logins, 1);
  FakeDevice* later = Add(DEVTYPE_VORN, 3);
  // Checked without waiting: once released, the thread exists by the time AddDevice returns.
  EXPECT_TRUE(cache->HasLoginThread(later));
}

TEST_F(AutoLoginTest, ARemovedDeviceWaitsUntilItIsReused) {
  Publish();
  FakeDevice* device = Add(DEVTYPE_VORN, 1, "wrong");
  ASSERT_TRUE(WaitUntil([&] { return window.Count(WM_DEVICE_LOGIN_FAILED, device) >= 1; }));
  cache->RemoveDevice(device);
  // Read after the removal, so that attempts made before it do not count against the check.
  const int attempts = device->logins;
  Pass();
  EXPECT_EQ(device->logins, attempts) << "no login while removed";

  const _tagDEV_DATA record = DeviceRecord(DEVTYPE_VORN, 2);
  // The cache hands back the same object with the new record, whose password is accepted, so the
  // thread that kept failing can now succeed.
  ASSERT_EQ(cache->CreateDevice(DEVTYPE_VORN, &record), device);
  cache->AddDevice(device);
  ASSERT_TRUE(WaitUntil([&] { return window.Count(WM_DEVICE_LOGIN_OK, device) == 1; }));
  EXPECT_EQ(cache->LoginThreadCount(), 1) << "the same thread";
}

// Closing the session of a device that holds its answers waits on the device: a removal hands the
// disconnection to the device's login thread, idle or waiting for the main window, and returns at
// once, so the caller's event loop answers meanwhile. A device without a session is retired at
// once, so that a reload reuses its object.
TEST_F(AutoLoginTest, ARemovalLeavesClosingASessionToTheLoginThread) {
  const struct {
    const char* name;
    int type;
    bool published;
    long handle; // a session the test stands for
  } states[] = {{"idle after its login", DEVTYPE_VORN, true, 0},
                {"waiting for the main window", DEVTYPE_XM, false, 7},
                {"without a session", DEVTYPE_ONVIF, false, 0}};
  UINT devId = 1;
  FakeDevice* device = nullptr;
  for (const auto& state : states) {
    SCOPED_TRACE(state.name);
    if (state.published)
      Publish();
    device = Add(state.type, devId++);
    if (state.published) {
      ASSERT_TRUE(WaitUntil([&] { return device->IsLogined() == 1; }));
    }
    if (state.handle)
      device->SetLoginHandle(state.handle);
    ASSERT_TRUE(WaitUntil([&] { return cache->HasLoginThread(device); }));
    // Lets the thread settle into the state the row names before the device is removed.
    Pass();
    const bool session = device->GetLoginHandle() != 0;
    WinEvent answered(true);
    std::atomic<bool> answeredInTime{false};
    // Only a session gets the waiting hook. Without one, RemoveDevice disconnects in the calling
    // thread, where the event loop cannot run, and the hook would wait in vain.
    if (session)
      FakeDevice::disconnectWait = [&] {
        answeredInTime = answered.Wait(DWORD(Scaled(kWaitMs))) == WAIT_OBJECT_0;
      };
    QObject context; // the answer goes with the state it sets
    // The timer fires only when the event loop runs, which is after RemoveDevice has returned. A
    // removal that waited for the disconnection would keep the event from being set, and
    // answeredInTime would stay false.
    QTimer::singleShot(0, &context, [&answered] { answered.Set(); });
    cache->RemoveDevice(device);
    EXPECT_EQ(device->disconnects, session ? 0 : 1)
        << "a session's close waits on the device, after the removal returned";
    EXPECT_SOON(device->disconnects == 1);
    EXPECT_EQ(bool(answeredInTime), session)
        << "the event loop answered while the disconnection waited";
    EXPECT_EQ(device->IsLogined(), 0);
    EXPECT_EQ(device->GetLoginHandle(), 0);
    // The hook is static and refers to locals of this round, so it must go before they do.
    FakeDevice::disconnectWait = nullptr;
    RegisterMainWindow(HWND());
  }
  const _tagDEV_DATA record = DeviceRecord(DEVTYPE_ONVIF, 9);
  EXPECT_EQ(cache->CreateDevice(DEVTYPE_ONVIF, &record), device) << "reused at once";
}

TEST_F(AutoLoginTest, WorkItemsOpenChannelsOnTheLoginThread) {
  Publish();
  FakeDevice* device = Add(DEVTYPE_VORN, 1);
  ASSERT_TRUE(WaitUntil([&] { return device->IsLogined() == 1; }));
  _tagDEV_DATA record = DeviceRecord(DEVTYPE_CHANNEL, 11);
  record.ChannelNumber = 1;
  auto* channel = new CVornChannel(&record);
  channel->SetParentDevice(device);
  cache->AddDevice(channel);
  const unsigned long id = device->GetGlobalID();

  EXPECT_EQ(device->StartLiveView(HWND(), 2), 1);
  EXPECT_EQ(device->opens, 1);
  EXPECT_EQ(channel->GetPlayHandle(2), device) << "shared with the newest object of the device";
  EXPECT_EQ(device->StartLiveView(HWND(), 9), 0) << "the device has 4 channels";
  // The refused channel 9 counts as an attempt too, so this is 2; the three work items that follow
  // must leave it there.
  const int finished = device->opens;
  EXPECT_EQ(device->HandOver(7, std::nullopt), 0) << "another work item is acknowledged";
  EXPECT_EQ(device->HandOver(WORK_OPEN_CHANNEL, std::nullopt), 0) << "so is one without a channel";
  EXPECT_EQ(device->HandOver(2, OPEN_CHANNEL_WORK{HWND(), 1}), 0);
  EXPECT_EQ(device->opens, finished);
  EXPECT_EQ(device->opens, 2);

  ASSERT_TRUE(WaitUntil([&] { return window.messages.size() == 3; }));
  EXPECT_EQ(window.Of(device),
            (std::vector<UINT>{WM_DEVICE_LOGIN_OK, WM_CHANNEL_OPEN_OK, WM_CHANNEL_OPEN_FAILED}));
  // Starting from -1 tells a stored 0, the failed open, from a flag that was never written.
  int opened = -1, failed = -1;
  GetDeviceChannelFlag(GetDeviceIndex(), id, 2, 0, &opened);
  GetDeviceChannelFlag(GetDeviceIndex(), id, 9, 0, &failed);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(failed, 0);
}
