// A thousand simulated devices stay logged in for a minute (VZ_SOAK_SECONDS to change) while
// their sessions share a bounded number of threads, and still answer requests at the end.
#include "DeviceSimulator.h"
#include "adapters/DevsimSession.h"

#include "support/SoakLength.h"
#include "support/WaitUntil.h"

#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace devsim;

namespace {

// Logs a thousand sessions into a thousand simulated devices within one process and watches the
// process's thread count while they idle. The count is compared with one taken when the devices
// were already up, so only the sessions' own threads are measured. Once a second the test also
// checks that every session is still logged in, and at the end each must answer a request.
constexpr int kDevices = 1000;
// The shared I/O thread, the dispatchers and the reconnectors: nothing grows with the devices.
constexpr int kMaxSessionThreads = 16;

// Linux lists one directory per thread of the process under this path, so the number of entries is
// the number of threads.
int ThreadCount() {
  return int(
      QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

TEST(ThousandSessionsSoak, StayLoggedInOnAFewThreads) {
  DeviceSimulator sim;
  QString error;
  ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
  for (int i = 0; i < kDevices; ++i) {
    DeviceConfig c = DeviceConfig::ForType(64);
    c.address = QStringLiteral("127.0.0.1");
    // The real port is read back from the device's own configuration at login.
    c.dataPort = 0;
    c.httpPort = -1;
    c.channels = 4;
    // The index must equal i, since the logins below find their device by it.
    ASSERT_EQ(sim.AddDevice(c, &error), i) << error.toStdString();
  }
  const int before = ThreadCount();

  DevsimOptions options;
  options.keepAliveMs = 1000;
  options.linkTimeoutMs = 5000;
  // Atomic because the callback may run on a session's thread, and declared before the sessions so
  // that it outlives them even when an assertion leaves the test early.
  std::atomic<int> linkEvents{0};
  std::vector<std::unique_ptr<DevsimSession>> sessions;
  for (int i = 0; i < kDevices; ++i) {
    auto session = std::make_unique<DevsimSession>(options);
    session->SetCallbacks({{}, {}, {}, [&](DevsimLink) { ++linkEvents; }, {}});
    ASSERT_TRUE(session->Login("127.0.0.1", std::uint16_t(sim.Device(i)->Config().dataPort),
                               "qorte", "qorte"))
        << i << ": " << session->GetLastErrorText().toStdString();
    sessions.push_back(std::move(session));
  }
  EXPECT_LE(ThreadCount() - before, kMaxSessionThreads);

  int worstThreads = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(SoakSeconds());
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the observer's pace, no hand-off
    worstThreads = std::max(worstThreads, ThreadCount() - before);
    int loggedIn = 0;
    for (const auto& session : sessions)
      loggedIn += session->IsLoggedIn() ? 1 : 0;
    ASSERT_EQ(loggedIn, kDevices);
  }
  EXPECT_LE(worstThreads, kMaxSessionThreads);
  EXPECT_EQ(linkEvents, 0) << "a link was lost while idle";
  for (int i = 0; i < kDevices; ++i) {
    DeviceInfo info;
    ASSERT_TRUE(sessions[size_t(i)]->GetDeviceInfo(&info))
        << i << ": " << sessions[size_t(i)]->GetLastErrorText().toStdString();
    EXPECT_EQ(info.channels, 4);
  }
  sessions.clear();
  EXPECT_LE(ThreadCount() - before, kMaxSessionThreads);
}

} // namespace
