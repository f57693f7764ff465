// The ZELK device SDK and the DVR library against simulated devices: connections, the handles of
// logged-in device objects, configuration blocks, server information, channels, firmware upgrade
// and device messages.
#include "FamilySimulator.h"
#include "adapters/HiDvrNet.h"
#include "adapters/ZelkSdk.h"

#include "support/WaitUntil.h"

#include <QTemporaryDir>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Exercises the C-style calls of both libraries against simulated devices, mostly through raw byte
// blocks whose fields are found by offset. The fixture opens one connection for each of its tests,
// and the helpers prepare a block with its size in front and read integers back out of it.
// Messages come through a callback into a locked list that the test polls. Many checks read the
// device's own counters or settings as well as the return value, since a call can succeed without
// the device having acted.
std::int32_t I32At(const void* block, int offset) {
  std::int32_t v;
  std::memcpy(&v, static_cast<const char*>(block) + offset, sizeof v);
  return v;
}

// A zeroed block that carries its own size in the first four bytes. The size must therefore be at
// least 4.
std::vector<std::uint8_t> Block(int size) {
  std::vector<std::uint8_t> block(size_t(size), 0);
  std::memcpy(block.data(), &size, 4);
  return block;
}

// Filled by the callback and read by the test, which may be on different threads, so each access
// takes the mutex.
struct Messages {
  std::mutex mutex;
  std::vector<ZELK_MESSAGE> seen;
  // Returns a copy and leaves the list as it is. Counts taken at two moments can therefore be
  // compared, and messages from earlier steps are still there.
  std::vector<ZELK_MESSAGE> Take() {
    std::lock_guard lock(mutex);
    return seen;
  }
  bool Has(std::int32_t code, std::int32_t value) {
    std::lock_guard lock(mutex);
    for (const ZELK_MESSAGE& m : seen)
      if (m.code == code && m.value == value)
        return true;
    return false;
  }
};

// The message is copied, so the list does not depend on how long the pointer stays valid. The user
// pointer must be a Messages object that lives as long as the callback is registered.
int OnMessage(long, const ZELK_MESSAGE* message, void* user) {
  auto* messages = static_cast<Messages*>(user);
  std::lock_guard lock(messages->mutex);
  messages->seen.push_back(*message);
  return 0;
}

// Each test gets its own simulator and one open connection to device 64. The result of the closing
// call is ignored because a test may already have closed the handle itself.
class ZelkSdkTest : public ::testing::Test {
protected:
  void SetUp() override {
    const DeviceConfig c = sim.Config(64);
    ASSERT_EQ(
        ZELK_OpenServer(c.address.toUtf8().constData(), c.dataPort, "qorte", "qorte", &handle), 0);
    ASSERT_NE(handle, 0);
  }
  void TearDown() override { ZELK_CloseServer(handle); }

  FamilySimulator sim;
  long handle = 0;
};

TEST_F(ZelkSdkTest, OpenServerRefusesAndCloseServerEndsTheLink) {
  const DeviceConfig c = sim.Config(64);
  // Starts at a value that is not zero, so the check after the refused open proves that the call
  // cleared it.
  long refused = 77;
  EXPECT_EQ(ZELK_OpenServer(c.address.toUtf8().constData(), c.dataPort, "qorte", "bad", &refused),
            -2);
  EXPECT_EQ(refused, 0);
  // A different code from the -2 of a bad password, so a caller can tell the two failures apart.
  EXPECT_EQ(ZELK_OpenServer(FamilySimulator::Address(99).toUtf8().constData(), 8200, "qorte",
                            "qorte", &refused),
            -3);
  EXPECT_NE(ZELK_OpenServer(c.address.toUtf8().constData(), 0, "qorte", "qorte", &refused), 0);
  EXPECT_NE(ZELK_OpenServer(nullptr, c.dataPort, "qorte", "qorte", &refused), 0);

  // The device drops a refused link after its answer, so the count may lag behind the return.
  EXPECT_TRUE(WaitUntil([&] { return sim.Device(64).Stats().links == 1; }))
      << sim.Device(64).Stats().links << " links: a failed open left its link";
  // The one link left was the fixture's own, so closing it must bring the count from 1 to 0.
  EXPECT_EQ(ZELK_CloseServer(handle), 0);
  EXPECT_TRUE(WaitUntil([&] { return sim.Device(64).Stats().links == 0; }));
  EXPECT_NE(ZELK_CloseServer(handle), 0) << "closed twice";
  std::vector<std::uint8_t> block = Block(ZELK_DEVICE_KIND_SIZE);
  EXPECT_NE(ZELK_GetServerConfig(handle, ZELK_CFG_DEVICE_KIND, block.data(), 168), 0);
  EXPECT_NE(ZELK_GetServerConfig(0, ZELK_CFG_DEVICE_KIND, block.data(), 168), 0);
}

TEST_F(ZelkSdkTest, ConfigurationBlocksAndServerInformation) {
  std::vector<std::uint8_t> kind = Block(ZELK_DEVICE_KIND_SIZE);
  ASSERT_EQ(ZELK_GetServerConfig(handle, ZELK_CFG_DEVICE_KIND, kind.data(), 168), 0);
  EXPECT_EQ(I32At(kind.data(), 0), 168);
  EXPECT_EQ(I32At(kind.data(), 148), 100004);
  EXPECT_EQ(kind[165] + kind[166], 0);

  // A failed read leaves the block as the caller prepared it.
  std::vector<std::uint8_t> small = Block(100);
  EXPECT_NE(ZELK_GetServerConfig(handle, ZELK_CFG_DEVICE_KIND, small.data(), 100), 0);
  EXPECT_EQ(small, Block(100)) << "too small for the device block";
  std::vector<std::uint8_t> unknown = Block(40);
  EXPECT_NE(ZELK_GetServerConfig(handle, 0x7777, unknown.data(), 40), 0);
  EXPECT_EQ(unknown, Block(40));

  // Another kind is kept as it was set.
  std::vector<std::uint8_t> custom = Block(40);
  custom[20] = 0x5A;
  ASSERT_EQ(ZELK_SetServerConfig(handle, 0x7777, custom.data(), 40), 0);
  // This block still holds zero at byte 20 after the failed read above, so finding 0x5A there
  // shows that the call filled it in.
  ASSERT_EQ(ZELK_GetServerConfig(handle, 0x7777, unknown.data(), 40), 0);
  EXPECT_EQ(unknown, custom);

  // PTZ parameters: the device's defaults, then what was written.
  std::vector<std::uint8_t> ptz = Block(ZELK_PTZ_PARAM_SIZE);
  // Reading and writing use separate codes for the same block, and byte 40 serves as the probe: it
  // must not be zero by default and must read 7 after the write.
  ASSERT_EQ(ZELK_GetServerConfig(handle, ZELK_CFG_PTZ_PARAM_GET, ptz.data(), 84), 0);
  EXPECT_GT(ptz[40], 0);
  ptz[40] = 7;
  ASSERT_EQ(ZELK_SetServerConfig(handle, ZELK_CFG_PTZ_PARAM_SET, ptz.data(), 84), 0);
  std::vector<std::uint8_t> again = Block(ZELK_PTZ_PARAM_SIZE);
  ASSERT_EQ(ZELK_GetServerConfig(handle, ZELK_CFG_PTZ_PARAM_GET, again.data(), 84), 0);
  EXPECT_EQ(again[40], 7);

  // The configuration module's pass-through: a set answers in its result field, a get returns
  // what was set for the command, from the block's first byte.
  std::vector<std::uint8_t> set(12 + 4, 0);
  const std::int32_t length = 4;
  std::memcpy(set.data(), &length, 4);
  set[8] = 21;              // module command
  // Filled with ones so that the zeros checked afterwards can only come from the call.
  set[10] = set[11] = 0xFF; // the result field, before the call
  std::memcpy(set.data() + 12, "ABCD", 4);
  ASSERT_EQ(ZELK_SetServerConfig(handle, ZELK_CFG_MODULE_SET, set.data(), 16), 0);
  EXPECT_EQ(set[10] | set[11], 0);
  std::vector<std::uint8_t> get(16 + 1036, 0);
  std::memcpy(get.data(), &length, 4);
  get[8] = 21;
  ASSERT_EQ(ZELK_GetServerConfig(handle, ZELK_CFG_MODULE_GET, get.data(), 16), 0);
  // The answer overwrites the request's own header: the length in the first four bytes becomes
  // ABCD, and the command 21 at byte 8 becomes zero.
  EXPECT_EQ(std::memcmp(get.data(), "ABCD\0\0\0\0\0\0\0\0\0\0\0\0", 16), 0);

  ZELK_SERVER_INFO info;
  ASSERT_EQ(ZELK_GetServerInfo(handle, &info), 0);
  const char* bytes = reinterpret_cast<const char*>(&info);
  EXPECT_STREQ(bytes + 12, "VEZIDIVU-5");
  std::uint16_t number;
  std::memcpy(&number, bytes + 28, 2);
  EXPECT_EQ(number, 1);
  info.size = 100;
  EXPECT_NE(ZELK_GetServerInfo(handle, &info), 0) << "the caller's size must be 212";
}

TEST_F(ZelkSdkTest, CruisePathsThroughThePtzCommandBlock) {
  // Builds one command block: the size in bytes 0 to 3, then three 32-bit words for channel, code
  // and path in bytes 4 to 15, then four single bytes. It returns the SDK's result, so that
  // callers can expect failure too.
  auto command = [&](int code, int path, int position, int preset) {
    std::vector<std::uint8_t> block = Block(ZELK_PTZ_COMMAND_SIZE);
    const std::int32_t words[] = {0, code, path}; // channel index 0
    std::memcpy(block.data() + 4, words, sizeof words);
    block[16] = std::uint8_t(position);
    block[17] = std::uint8_t(preset);
    block[18] = 10; // dwell
    block[19] = 3;  // speed
    return ZELK_SetServerConfig(handle, ZELK_CFG_PTZ_COMMAND, block.data(), 80);
  };
  // Both points are sent with position 33, yet they end up one after the other, with presets 5 and
  // 6. Command 27 at position 0 then changes the first preset from 5 to 9, and command 28 starts
  // the cruise.
  ASSERT_EQ(command(24, 2, 33, 5), 0);
  ASSERT_EQ(command(24, 2, 33, 6), 0);
  ASSERT_EQ(command(27, 2, 0, 9), 0);
  ASSERT_EQ(command(28, 2, 0, 0), 0);
  EXPECT_NE(command(99, 2, 0, 0), 0) << "not a cruise command";

  std::vector<std::uint8_t> info = Block(ZELK_CRUISE_INFO_SIZE);
  ASSERT_EQ(ZELK_GetServerConfig(handle, ZELK_CFG_CRUISE_INFO, info.data(), 672), 0);
  EXPECT_NE(info[8], 0) << "cruising";
  EXPECT_EQ(info[9], 2);
  // Paths start after 12 bytes and take 132 each, so the 672 bytes hold five. For path 2 this
  // gives 12 + 264 + 4 = 280. Points are 4 bytes apart with the preset in the second byte, so the
  // presets are read at 281, 285 and 289.
  const int path2 = 12 + 132 * 2 + 4;
  EXPECT_EQ(info[path2 + 1], 9) << "the changed first point";
  EXPECT_EQ(info[path2 + 4 + 1], 6);
  EXPECT_EQ(info[path2 + 8 + 1], 0) << "no third point";

  ASSERT_EQ(command(29, 2, 0, 0), 0);
  ASSERT_EQ(ZELK_GetServerConfig(handle, ZELK_CFG_CRUISE_INFO, info.data(), 672), 0);
  EXPECT_EQ(info[8], 0);
}

TEST_F(ZelkSdkTest, ALoggedInDeviceObjectsHandleServesTheCalls) {
  std::unique_ptr<CIDevice> dvr = sim.AdapterDevice(DEVTYPE_DVR);
  ASSERT_EQ(dvr->Login(1), 1);
  const long login = dvr->GetLoginHandle();
  ASSERT_NE(login, 0);
  // The device object has a connection of its own beside the fixture's, and both handles are valid
  // at the same time.
  EXPECT_NE(login, handle);
  ZELK_SERVER_INFO info;
  ASSERT_EQ(ZELK_GetServerInfo(login, &info), 0);
  EXPECT_EQ(info.number, 4);
  EXPECT_NE(ZELK_CloseServer(login), 0) << "the SDK cannot log a device object out";
  // The refused close must also have had no effect: the handle still answers until the device
  // object itself is destroyed.
  EXPECT_EQ(ZELK_GetServerInfo(login, &info), 0);
  dvr.reset();
  EXPECT_NE(ZELK_GetServerInfo(login, &info), 0) << "gone with its device";
}

TEST_F(ZelkSdkTest, ChannelsOpenTheStream) {
  long channel = 0;
  ASSERT_EQ(ZELK_OpenChannel(handle, 0, 0, 0, 1, 0, 0, 0, &channel), 0);
  ASSERT_NE(channel, 0);
  const std::uint64_t before = sim.Device(64).Stats().videoFrames;
  // At least three more frames must be sent after the count was read, which shows a running stream
  // and not just an accepted open.
  EXPECT_TRUE(WaitUntil([&] { return sim.Device(64).Stats().videoFrames > before + 2; }));
  EXPECT_EQ(ZELK_CloseChannel(channel), 0);
  EXPECT_NE(ZELK_CloseChannel(channel), 0);
  long bad = 0;
  EXPECT_NE(ZELK_OpenChannel(handle, 5, 0, 0, 1, 0, 0, 0, &bad), 0) << "one channel only";
  EXPECT_EQ(bad, 0);
}

TEST_F(ZelkSdkTest, FirmwareUpgradeReportsThroughTheMessageCallback) {
  QTemporaryDir dir;
  const QString path = dir.filePath("V2.1.0.bin");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(100000, 'f'));
  file.close();

  Messages messages;
  ASSERT_EQ(ZELK_SetMessageEx(handle, OnMessage, &messages), 0);
  // Read before the upgrade starts, so that the reboot is noticed even if it happens before the
  // wait for it begins.
  const std::uint64_t outages = sim.Device(64).Stats().outages;
  // A file that cannot be found must fail without a single progress message.
  EXPECT_NE(ZELK_UpdateServer(handle, dir.filePath("missing.bin").toUtf8().constData()), 0);
  EXPECT_TRUE(messages.Take().empty());

  ASSERT_EQ(ZELK_UpdateServer(handle, path.toUtf8().constData()), 0);
  // Checked without waiting: the progress and the closing message must have arrived by the time
  // the upgrade call returns.
  EXPECT_TRUE(messages.Has(ZELK_MSG_UPGRADE_PROGRESS, 50));
  EXPECT_TRUE(messages.Has(ZELK_MSG_UPGRADE_PROGRESS, 100));
  EXPECT_TRUE(messages.Has(ZELK_MSG_UPGRADE_CLOSED, 0));
  // The device takes the name of the file as its firmware version.
  EXPECT_EQ(sim.Device(64).Info().firmware, "V2.1.0.bin");

  // After the reboot the connection is back; an alarm arrives as a message, and no message
  // arrives once the callback is cleared. An answer before the reboot's drop says nothing of
  // the link after it, so the drop is waited for first.
  ASSERT_TRUE(WaitUntil([&] { return sim.Device(64).Stats().outages > outages; }, 30000));
  ZELK_SERVER_INFO info;
  // The same handle must work again after the reboot, with no new open by the caller. The call is
  // repeated because it may fail until the link is restored.
  ASSERT_TRUE(WaitUntil([&] { return ZELK_GetServerInfo(handle, &info) == 0; }, 30000));
  QString error;
  ASSERT_TRUE(sim.Device(64).RaiseAlarm(1, 512, true, &error));
  ASSERT_TRUE(WaitUntil([&] { return messages.Has(512, 0); }, 30000));
  EXPECT_EQ(messages.Take().back().channel, 1);
  ASSERT_EQ(ZELK_SetMessageEx(handle, nullptr, nullptr), 0);
  // Counted after the callback is cleared, so a message that came in just before does not upset
  // the comparison at the end.
  const size_t seen = messages.Take().size();
  const std::uint64_t events = sim.Device(64).Stats().events;
  ASSERT_TRUE(sim.Device(64).RaiseAlarm(1, 514, true, &error));
  ASSERT_TRUE(WaitUntil([&] { return sim.Device(64).Stats().events > events; }, 30000));
  ASSERT_EQ(ZELK_GetServerInfo(handle, &info), 0); // the event came before this answer
  EXPECT_EQ(messages.Take().size(), seen);
}

TEST(HiDvrNetTest, OpenReportsTheDeviceAndRefusals) {
  FamilySimulator sim;
  const DeviceConfig c = sim.Config(16);
  int channels = 0, type = 0, error = 0;
  const long handle = HI_DVR_NET_Open_Device(c.address.toUtf8().constData(), c.dataPort, "qorte",
                                             "907135", &channels, &type, &error, 0);
  ASSERT_NE(handle, 0);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(channels, 4);
  EXPECT_EQ(type, 16);
  EXPECT_EQ(HI_DVR_NET_Close_Device(handle), 0);
  // The channel and type pointers may be null, and the reason of the refusal is still written to
  // the error.
  EXPECT_EQ(HI_DVR_NET_Open_Device(c.address.toUtf8().constData(), c.dataPort, "qorte", "x",
                                   nullptr, nullptr, &error, 0),
            0);
  EXPECT_EQ(error, -2);
}

} // namespace
