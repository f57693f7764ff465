// The LAN searches of the vendor SDKs, the network change and the back-connect listener against
// simulated devices: each method finds its own families with the records of its own layout.
#include "FamilySimulator.h"
#include "adapters/DevsimSocket.h"
#include "adapters/LanSearchSdk.h"
#include "adapters/OnvifSdk.h"
#include "adapters/ZelkSdk.h"
#include "adapters/ZelkSearch.h"

#include "support/FreePort.h"
#include "support/WaitUntil.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace devsim;

namespace {

// Each test starts the SDK calls against a simulator of its own and compares what comes back with
// the simulator's configuration. The searches and the back-connect listener answer through C
// callbacks, which copy each raw record into a Collected passed as the user pointer; the test
// polls its count with WaitUntil and then reads fields at fixed byte offsets. A null callback ends
// a search, and the user pointer tells one search from another. The IPC search is polled through
// calls instead, and the one-shot searches fill a buffer given by the caller.
std::uint32_t U32At(const QByteArray& bytes, int offset) {
  std::uint32_t v;
  // Copying the bytes avoids a misaligned read. The value comes out in the machine's byte order,
  // and nothing checks the bounds, so offset + 4 must lie within the record.
  std::memcpy(&v, bytes.constData() + offset, sizeof v);
  return v;
}

std::uint16_t U16At(const QByteArray& bytes, int offset) {
  std::uint16_t v;
  std::memcpy(&v, bytes.constData() + offset, sizeof v);
  return v;
}

// Records handed to a callback, in arrival order.
struct Collected {
  // Guards the records, because callbacks append while the test thread counts and reads.
  std::mutex mutex;
  std::vector<QByteArray> records;
  size_t Count() {
    std::lock_guard lock(mutex);
    return records.size();
  }
  // Returns a copy, which stays valid when a later Add makes the vector move its elements. An
  // index past the end throws.
  QByteArray At(size_t i) {
    std::lock_guard lock(mutex);
    return records.at(i);
  }
  void Add(QByteArray record) {
    std::lock_guard lock(mutex);
    records.push_back(std::move(record));
  }
};

int OnZelkPacket(void* packet, void*, void* user) {
  // The explicit size matters: built from the pointer alone, the array would end at the first zero
  // byte of the binary packet.
  static_cast<Collected*>(user)->Add(QByteArray(static_cast<const char*>(packet), kZelkPacketSize));
  return 0;
}

// Joins both texts with '|' so that one record holds the whole answer. The reader splits it again
// and insists on exactly two parts, so neither text may contain that character.
void OnOnvifAnswer(void*, const char* scopes, const char* xaddrs, void*, void* user) {
  static_cast<Collected*>(user)->Add(QByteArray(scopes) + '|' + QByteArray(xaddrs));
}

int OnBackConnect(void* record, void* user) {
  static_cast<Collected*>(user)->Add(
      QByteArray(static_cast<const char*>(record), kBackConnectSize));
  return 0;
}

class LanSearchSdkTest : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture for every test, so a device moved in one test is back in its
  // first state for the next.
  FamilySimulator sim;
};

TEST_F(LanSearchSdkTest, ZelkSearchFindsTheOwnDevicesAndDvrs) {
  Collected found;
  ASSERT_EQ(ZELK_SearchServerEx(OnZelkPacket, &found), 0);
  ASSERT_TRUE(WaitUntil([&] { return found.Count() == 2; }));
  ASSERT_EQ(ZELK_SearchServerEx(nullptr, nullptr), 0);
  for (size_t i = 0; i < found.Count(); ++i) {
    const QByteArray p = found.At(i);
    EXPECT_EQ(U32At(p, 0), std::uint32_t(kZelkPacketSize));
    EXPECT_EQ(U32At(p, 4), kZelkSearchTag);
    // The two answers may arrive in either order, so the type field decides which device's
    // configuration the packet is compared with.
    const bool dvr = U32At(p, 64) == kZelkDvrType;
    const DeviceConfig c = sim.Config(dvr ? 16 : 64);
    // Reads up to the first zero byte, so the comparison also fails if the address is not
    // terminated right after its text.
    EXPECT_EQ(QByteArray(p.constData() + 8), c.address.toUtf8());
    EXPECT_EQ(U16At(p, 24), c.dataPort);
    EXPECT_EQ(p.mid(80, 6), MacBytes(c.mac));
  }
  EXPECT_EQ(found.Count(), 2u) << "nothing after the stop";
}

// Two pages search at once: one that stops, or starts over, leaves the other's search running.
TEST_F(LanSearchSdkTest, EachUserValueKeepsItsOwnSearch) {
  struct Held {
    Collected found;
    // Atomic because the test thread clears it while the callback is looping on it.
    std::atomic<bool> hold{true};
  };
  // The first answer waits (at most 2 s) until the other search has been stopped.
  static const auto onHeld = [](void* packet, void*, void* user) {
    auto* held = static_cast<Held*>(user);
    held->found.Add(QByteArray(static_cast<const char*>(packet), kZelkPacketSize));
    for (int i = 0; i < 400 && held->hold; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return 0;
  };
  Held first;
  Collected other;
  ASSERT_EQ(ZELK_SearchServerEx(OnZelkPacket, &other), 0);
  ASSERT_EQ(ZELK_SearchServerEx(onHeld, &first), 0);
  // Once the first record is in, its callback is being held, so the stop below falls in the middle
  // of this search. The second record can then only be delivered after the other search has ended.
  ASSERT_TRUE(WaitUntil([&] { return first.found.Count() == 1; }));
  // A null callback with a user value stops that value's search alone; with a null user value, as
  // further down, it stops the searches that are left.
  ASSERT_EQ(ZELK_SearchServerEx(nullptr, &other), 0);
  first.hold = false;
  EXPECT_TRUE(WaitUntil([&] { return first.found.Count() == 2; }))
      << "the first search went on after the other stopped";
  ASSERT_EQ(ZELK_SearchServerEx(nullptr, nullptr), 0);

  Collected a, b;
  ASSERT_EQ(ZELK_SearchDevice(OnOnvifAnswer, nullptr, nullptr, nullptr, &a), 0);
  // Starting with a different user value must add a discovery and not replace the one begun for a.
  ASSERT_EQ(ZELK_SearchDevice(OnOnvifAnswer, nullptr, nullptr, nullptr, &b), 0);
  EXPECT_TRUE(WaitUntil([&] { return a.Count() == 1 && b.Count() == 1; }))
      << "both discoveries answered";
  ZELK_SearchDevice(nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(LanSearchSdkTest, OnvifDiscoveryAndTheCamerasIdentity) {
  Collected found;
  ASSERT_EQ(ZELK_SearchDevice(OnOnvifAnswer, nullptr, nullptr, nullptr, &found), 0);
  ASSERT_TRUE(WaitUntil([&] { return found.Count() == 1; }));
  ZELK_SearchDevice(nullptr, nullptr, nullptr, nullptr, nullptr);
  const QList<QByteArray> parts = found.At(0).split('|');
  ASSERT_EQ(parts.size(), 2);
  const DeviceConfig c = sim.Config(256);
  EXPECT_TRUE(parts[0].contains("onvif://www.onvif.org/name/" + c.name.toUtf8()));
  EXPECT_EQ(
      parts[1],
      QStringLiteral("http://%1:%2/onvif/device_service").arg(c.address).arg(c.httpPort).toUtf8());

  long handle = 0;
  // Opens the address exactly as the discovery reported it, which shows that the answer can be
  // used without rework.
  ASSERT_EQ(ZELK_OpenOnvifDevice(parts[1].constData(), "qorte", "907135", &handle), 0);
  Onvif_DeviceIO io;
  ASSERT_EQ(ZELK_OnvifGetDeviceIO(handle, &io), 0);
  EXPECT_EQ(io.VideoSources, 1);
  DeviceInformation info;
  ASSERT_EQ(ZELK_OnvifGetDeviceInfo(handle, &info), 0);
  ASSERT_NE(info.MacAddress, nullptr);
  EXPECT_EQ(QString::fromUtf8(info.MacAddress), c.mac);
  EXPECT_EQ(ZELK_OnvifRelease(handle), 0);
  // A released handle must be refused, both for queries and for a second release.
  EXPECT_NE(ZELK_OnvifGetDeviceInfo(handle, &info), 0);
  EXPECT_NE(ZELK_OnvifRelease(handle), 0);
  long refused = 0;
  EXPECT_NE(ZELK_OpenOnvifDevice(parts[1].constData(), "qorte", "qorte", &refused), 0)
      << "the default login of the search is not this camera's";
  EXPECT_EQ(refused, 0);
}

TEST_F(LanSearchSdkTest, IpcSearchCollectsCamerasBetweenStartAndStop) {
  // The IPC calls take no handle, so their started state belongs to the whole process. Cleaning up
  // first makes the refusal below independent of what ran before.
  IP_NET_DVR_Cleanup();
  EXPECT_NE(IP_NET_DVR_StartSearchIPC(), 0) << "not started";
  ASSERT_EQ(IP_NET_DVR_Init(), 0);
  ASSERT_EQ(IP_NET_DVR_Init(), 0) << "twice is harmless";
  sim.Sim().InjectSearchAnswer(SearchMethod::A3, QByteArray(10, 'x'));
  ASSERT_EQ(IP_NET_DVR_StartSearchIPC(), 0);
  // One real camera plus the injected ten-byte answer: the count includes records that cannot be
  // read.
  ASSERT_TRUE(WaitUntil([] { return IP_NET_DVR_GetSearchIPCCount() == 2; }));
  const DeviceConfig c = sim.Config(18);
  IPC_SEARCH_INFO info;
  int good = 0;
  for (int i = 0; i < 2; ++i) {
    if (IP_NET_DVR_GetIPCInfo(i, &info) != 0)
      continue; // the short injected record cannot be read
    ++good;
    EXPECT_EQ(QString::fromUtf8(info.ip), c.address);
    EXPECT_EQ(QString::fromUtf8(info.mac), c.mac);
    EXPECT_EQ(info.dataPort, std::uint32_t(c.dataPort));
  }
  EXPECT_EQ(good, 1);
  // Valid indexes are 0 and 1, so 2 is the first one past the end.
  EXPECT_NE(IP_NET_DVR_GetIPCInfo(2, &info), 0);
  ASSERT_EQ(IP_NET_DVR_StopSearchIPC(), 0);

  ASSERT_EQ(IP_NET_DVR_StartSearchIPC(), 0);
  // The camera may already have answered again, so 0 and 1 are both right; 2 would mean that the
  // old list was kept. The injected answer does not return, and the count settles at 1.
  EXPECT_LE(IP_NET_DVR_GetSearchIPCCount(), 1) << "a new search lists from the first";
  ASSERT_TRUE(WaitUntil([] { return IP_NET_DVR_GetSearchIPCCount() == 1; }));
  EXPECT_EQ(IP_NET_DVR_Cleanup(), 0);
  EXPECT_EQ(IP_NET_DVR_GetSearchIPCCount(), 0);
  EXPECT_EQ(IP_NET_DVR_Cleanup(), 0) << "twice is harmless";
}

TEST_F(LanSearchSdkTest, OneShotSearchesFillWholeRecords) {
  std::vector<char> buffer(15600);
  int length = -1;
  // Here a nonzero result means success, unlike the calls above, where 0 does. The length is in
  // bytes, so one record size means exactly one device found.
  ASSERT_NE(ZLNET_SearchDevice(buffer.data(), 15600, &length, Scaled(300), 0), 0);
  ASSERT_EQ(length, ZLNET_RECORD_SIZE);
  EXPECT_EQ(QByteArray(buffer.data()), sim.Config(20).address.toUtf8());

  std::vector<char> a6(14400);
  ASSERT_NE(NETSDK_SearchDevice(a6.data(), 14400, &length, Scaled(300)), 0);
  ASSERT_EQ(length, NETSDK_RECORD_SIZE);
  EXPECT_EQ(QByteArray(a6.data()), sim.Config(22).name.toUtf8());
  EXPECT_EQ(NETSDK_SearchDevice(a6.data(), 100, &length, Scaled(300)), 0) << "no whole record fits";
  // The length must be reset as well, since it still held a full record size from the call before.
  EXPECT_EQ(length, 0);
}

TEST_F(LanSearchSdkTest, NetworkChangeMovesTheDeviceAndAResetBringsItBack) {
  const DeviceConfig before = sim.Config(64);
  const QString moved = FamilySimulator::Address(77);
  NetSettings settings;
  ASSERT_TRUE(ParseIPv4(moved, &settings.address));
  settings.mask = 0xFFFFFF00u;
  settings.gateway = 0x7F000001u;
  settings.dns = 0x7F000001u;
  settings.dhcp = true;
  settings.dataPort = FreePort();
  settings.httpPort = FreePort();
  // The MAC names the device to change, so it has to stay the device's own while everything else
  // is new.
  settings.mac = MacBytes(before.mac);
  QByteArray record = NetRecord(settings);
  // A change goes out as one datagram that a busy machine may answer late; it is sent again.
  ASSERT_TRUE(WaitUntil([&] { return ZELK_ModifyNewWork(record.data(), 1) == 0; }));

  long handle = 0;
  // Tried repeatedly, because the device may need a moment before it accepts logins at its new
  // address.
  ASSERT_TRUE(WaitUntil([&] {
    return ZELK_OpenServer(moved.toUtf8().constData(), int(settings.dataPort), "qorte", "qorte",
                           &handle) == 0;
  }));
  ZELK_CloseServer(handle);
  EXPECT_NE(ZELK_OpenServer(before.address.toUtf8().constData(), before.dataPort, "qorte", "qorte",
                            &handle),
            0);
  Collected found;
  ASSERT_EQ(ZELK_SearchServerEx(OnZelkPacket, &found), 0);
  ASSERT_TRUE(WaitUntil([&] { return found.Count() == 2; }));
  ZELK_SearchServerEx(nullptr, nullptr);
  for (size_t i = 0; i < 2; ++i) {
    const QByteArray p = found.At(i);
    // The search also finds the other family's device, which did not move; only the packet with
    // the changed MAC is checked.
    if (p.mid(80, 6) != settings.mac)
      continue;
    EXPECT_EQ(QByteArray(p.constData() + 8), moved.toUtf8());
    EXPECT_EQ(p[88], 1) << "DHCP";
    EXPECT_EQ(p.mid(96, 4), QByteArray::fromHex("ffffff00"));
  }

  // Each refused record differs from the accepted settings in one field only, so the refusal must
  // come from that field.
  NetSettings outside = settings;
  ASSERT_TRUE(ParseIPv4("192.0.2.10", &outside.address));
  record = NetRecord(outside);
  EXPECT_NE(ZELK_ModifyNewWork(record.data(), 1), 0) << "only loopback addresses";
  NetSettings stranger = settings;
  stranger.mac = QByteArray::fromHex("0a0b0c0d0e0f");
  record = NetRecord(stranger);
  EXPECT_NE(ZELK_ModifyNewWork(record.data(), 1), 0) << "no device has that MAC";

  record = NetRecord(settings);
  // With 0 as the second argument the device returns to its first address, although the record
  // still names the moved one.
  ASSERT_TRUE(WaitUntil([&] { return ZELK_ModifyNewWork(record.data(), 0) == 0; }));
  ASSERT_TRUE(WaitUntil([&] {
    return ZELK_OpenServer(before.address.toUtf8().constData(), before.dataPort, "qorte", "qorte",
                           &handle) == 0;
  }));
  ZELK_CloseServer(handle);
  EXPECT_EQ(sim.Config(64).address, before.address);
}

TEST_F(LanSearchSdkTest, BackConnectListenerReportsDevicesCallingIn) {
  const std::uint16_t port = FreePort();
  Collected called;
  ASSERT_EQ(ZELK_StartBackConnectListenEx(OnBackConnect, &called, port), 0);
  const QString command = QStringLiteral("backconnect %1 %2");
  ASSERT_EQ(sim.Sim().Execute(command.arg(sim.Config(64).name).arg(port)), "OK");
  ASSERT_EQ(sim.Sim().Execute(command.arg(sim.Config(16).name).arg(port)), "OK");
  ASSERT_TRUE(WaitUntil([&] { return called.Count() == 2; }));

  const DeviceConfig vorn = sim.Config(64);
  // The two calls may be reported in either order, so the record is picked by its number: the
  // bytes a4 86 01 00, lowest first, are 0x000186A4, which is 100004.
  const QByteArray r =
      called.At(0).mid(4, 4) == QByteArray::fromHex("a4860100") ? called.At(0) : called.At(1);
  EXPECT_EQ(U32At(r, 4), 100004u);
  std::uint32_t ip = 0;
  ParseIPv4(vorn.address, &ip);
  EXPECT_EQ(U32At(r, 8), ip);
  EXPECT_EQ(QByteArray(r.constData() + 16), vorn.name.toUtf8());
  EXPECT_EQ(r.mid(48, 6), MacBytes(vorn.mac));
  EXPECT_EQ(r[56], 1);
  EXPECT_EQ(U16At(r, 88), vorn.dataPort);

  ASSERT_EQ(ZELK_StopBackConnectListen(), 0);
  // With the listener stopped nothing accepts the call, so the simulator's command itself reports
  // the failure.
  EXPECT_TRUE(sim.Sim().Execute(command.arg(vorn.name).arg(port)).startsWith("ERR"));
}

} // namespace
