// The login probes against a simulated device of every family: each accepts only its own family
// with the right login, refuses wrong passwords and dead addresses, and closes what it opened.
#include "FamilySimulator.h"
#include "adapters/LoginProbes.h"
#include "adapters/P2PSdk.h"

#include "support/WaitUntil.h"

#include <map>
#include <set>

namespace {

// Runs the login probes against simulated devices and checks each result, 1 for accepted and 0 for
// refused, along with the devices' own counters of logins, refused logins and open links. The
// fixture starts the VornIOTC library and then its AV layer before each test, because the TUTK
// probe needs both. Run turns a probe and a device type into the matching call, and the tests then
// cover foreign families, bad input, address forms and the library's start and stop.
enum Probe { ZELK, HiDvr, TUTK, Glnk, Onvif };
// Indexed by the Probe value, so the names must stay in the order of the enum.
const char* const kProbeNames[] = {"ZELK", "HiDvr", "TUTK", "Glnk", "ONVIF"};

class LoginProbesTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(VornIOTC_Init(), 0);
    ASSERT_EQ(VornIOTC_AVInit(256), 0);
  }
  // Releases in the reverse order of SetUp. It also runs after a test that has already released
  // the AV layer, which works because a second release is accepted.
  void TearDown() override {
    VornIOTC_AVUnInit();
    VornIOTC_UnInit();
  }

  // Runs a probe against a device the way its callers name it: P2P probes by the P2P id (the
  // device's own, or for a device without one a made-up id), the others by address and port.
  int Run(Probe probe, int type, const QString& password) {
    const DeviceConfig c = sim.Config(type);
    const QString id = c.p2pId.isEmpty() ? QStringLiteral("VZ-NONE-%1").arg(type) : c.p2pId;
    switch (probe) {
    case ZELK: return TestLoginZELK(c.address, c.dataPort, c.user, password);
    case HiDvr: return TestLoginHiDvr(c.address, c.dataPort, c.user, password);
    case TUTK: return TestLoginTUTKP2P(id, c.user, password);
    case Glnk: return TestLoginGlnk(id, c.user, password);
    case Onvif: return TestLoginOnvif(c.address, c.user, password);
    }
    // Reached only for a value outside the enum; -1 matches neither expected result, so such a
    // call fails its test.
    return -1;
  }

  // As a member it exists before SetUp and outlives TearDown, so the library is released while the
  // devices are still there.
  FamilySimulator sim;
};

TEST_F(LoginProbesTest, EachProbeAcceptsItsFamiliesWithTheRightLoginOnly) {
  // Type 16 is listed twice: both the ZELK and the HiDvr probe log in to it.
  const std::map<Probe, std::set<int>> accepts = {
      {ZELK, {64, 16}}, {HiDvr, {16}}, {TUTK, {128}}, {Glnk, {288}}, {Onvif, {256}}};
  for (const auto& [probe, families] : accepts) {
    for (int type : FamilySimulator::kFamilies) {
      SCOPED_TRACE(std::string(kProbeNames[probe]) + " against type " + std::to_string(type));
      const DeviceConfig c = sim.Config(type);
      // The counters run on through the whole test, so only differences count. When HiDvr reaches
      // type 16, for example, the ZELK probe has already logged in there.
      const DeviceStats before = sim.Device(type).Stats();
      const bool own = families.count(type) != 0;
      EXPECT_EQ(Run(probe, type, c.password), own ? 1 : 0);
      const DeviceStats after = sim.Device(type).Stats();
      EXPECT_EQ(after.logins - before.logins, own ? 1u : 0u);
      EXPECT_EQ(after.refusedLogins, before.refusedLogins)
          << "a device of another family never sees the login proof";
      if (!own)
        continue;
      EXPECT_EQ(Run(probe, type, c.password + "x"), 0) << "wrong password";
      // The wrong password does reach the device, which counts exactly one refusal; the count from
      // before the right login still serves as the base, as that login left it unchanged.
      EXPECT_EQ(sim.Device(type).Stats().refusedLogins, before.refusedLogins + 1);
    }
  }
  // Every accepted probe closed its connection again.
  for (int type : FamilySimulator::kFamilies)
    EXPECT_TRUE(WaitUntil([&] { return sim.Device(type).Stats().links == 0; }))
        << "type " << type << " keeps a link";
}

TEST_F(LoginProbesTest, DeadAddressesUnknownIdsAndOverlongTextsAreRefused) {
  const DeviceConfig dvr = sim.Config(16);
  sim.Device(16).DropLinks(0);
  // The login is the right one, so the 0 comes from the dropped device and not from the password.
  EXPECT_EQ(TestLoginZELK(dvr.address, dvr.dataPort, dvr.user, dvr.password), 0);
  EXPECT_EQ(TestLoginHiDvr(dvr.address, dvr.dataPort, dvr.user, dvr.password), 0);
  EXPECT_EQ(TestLoginZELK(FamilySimulator::Address(99), 8200, "qorte", "qorte"), 0)
      << "nothing listens there";
  EXPECT_EQ(TestLoginZELK("192.0.2.1", 8200, "qorte", "qorte"), 0) << "not a simulated address";
  EXPECT_EQ(TestLoginTUTKP2P("VZ128-999999", "qorte", "qorte"), 0);
  EXPECT_EQ(TestLoginGlnk("VZ288-999999", "qorte", "qorte"), 0);
  sim.Device(256).DropLinks(0);
  const DeviceConfig onvif = sim.Config(256);
  EXPECT_EQ(TestLoginOnvif(onvif.address, onvif.user, onvif.password), 0);

  const DeviceConfig vorn = sim.Config(64);
  // At 260 characters the text is too long as a password and as a user name. The device's refusal
  // counter staying at 0 shows that no shortened text was sent to it.
  const QString longText(260, QLatin1Char('q'));
  EXPECT_EQ(TestLoginZELK(vorn.address, vorn.dataPort, vorn.user, longText), 0);
  EXPECT_EQ(TestLoginZELK(vorn.address, vorn.dataPort, longText, vorn.password), 0);
  EXPECT_EQ(sim.Device(64).Stats().refusedLogins, 0u) << "refused before any call";
  // The same device still accepts the right login, so the refusals above were due to the length
  // alone.
  EXPECT_EQ(TestLoginZELK(vorn.address, vorn.dataPort, vorn.user, vorn.password), 1);
}

TEST_F(LoginProbesTest, OnvifProbeTakesTheDiscoveredServiceAddress) {
  const DeviceConfig c = sim.Config(256);
  const QString service =
      QStringLiteral("http://%1:%2/onvif/device_service").arg(c.address).arg(c.httpPort);
  EXPECT_EQ(TestLoginOnvif(service, c.user, c.password), 1);
  // The probe also takes a bare address and port, here the data port instead of the HTTP port; Run
  // passes the address alone.
  EXPECT_EQ(
      TestLoginOnvif(QStringLiteral("%1:%2").arg(c.address).arg(c.dataPort), c.user, c.password),
      1);
  EXPECT_EQ(TestLoginOnvif(service, c.user, "wrong"), 0);
  EXPECT_TRUE(WaitUntil([&] { return sim.Device(256).Stats().links == 0; }))
      << "an accepted ONVIF probe releases its connection";
}

TEST_F(LoginProbesTest, TutkProbesNeedTheStartedLibrary) {
  const DeviceConfig c = sim.Config(128);
  // Undoes the start made by SetUp. This takes the AV layer down too: after the next Init the
  // probe is still refused until AVInit is called again.
  VornIOTC_UnInit();
  EXPECT_EQ(TestLoginTUTKP2P(c.p2pId, c.user, c.password), 0);
  EXPECT_EQ(VornIOTC_Init(), 0);
  EXPECT_EQ(VornIOTC_Init(), 0) << "twice is harmless";
  EXPECT_EQ(TestLoginTUTKP2P(c.p2pId, c.user, c.password), 0) << "the AV layer is not started";
  // The argument limits the connections open at once. The probe below uses the only place and must
  // give it back, or the OpenServer after it would fail.
  EXPECT_EQ(VornIOTC_AVInit(1), 0);
  EXPECT_EQ(TestLoginTUTKP2P(c.p2pId, c.user, c.password), 1);

  long first = 0, second = 0;
  ASSERT_EQ(VornIOTC_OpenServer(c.p2pId.toUtf8().constData(), "qorte", "qorte", 3, &first), 0);
  EXPECT_NE(VornIOTC_OpenServer(c.p2pId.toUtf8().constData(), "qorte", "qorte", 3, &second), 0)
      << "one connection allowed";
  EXPECT_EQ(second, 0);
  EXPECT_EQ(VornIOTC_AVUnInit(), 0);
  // Releasing the AV layer closes the connections still open, so the handle is already invalid
  // here.
  EXPECT_NE(VornIOTC_CloseServer(first), 0) << "closed by the AV layer's release";
  EXPECT_TRUE(WaitUntil([&] { return sim.Device(128).Stats().links == 0; }));
  EXPECT_EQ(VornIOTC_AVUnInit(), 0) << "twice is harmless";
}

} // namespace
