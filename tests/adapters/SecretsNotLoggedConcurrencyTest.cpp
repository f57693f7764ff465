// Passwords never reach a log or a trace: every login road of the adapters and the SDKs, accepted,
// refused and recovered after a link loss, with the debug trace and every log category on.
#include "FamilySimulator.h"
#include "adapters/LoginProbes.h"
#include "adapters/P2PSdk.h"
#include "adapters/ZelkSdk.h"
#include "foundation/DebugTrace.h"

#include "support/StderrCapture.h"
#include "support/WaitUntil.h"

#include <QLoggingCategory>

#include <mutex>

namespace {

// Drives logins through simulated devices while two captures are open: a Qt message handler
// appends each log line to one string, and a stderr capture holds the trace. The roads are a
// device object that is refused, then accepted, then cut off, and after it the direct test logins.
// Both texts are then searched for the three passwords. A line known to belong in each capture is
// looked for first, because an empty capture would pass the search without proving anything.
std::mutex g_logMutex;
QString g_log;

// Qt calls the handler on whichever thread logs, so the append is locked. The category goes in
// front of the text, which is what lets the test look for a category name; a null category becomes
// an empty one.
void Collect(QtMsgType, const QMessageLogContext& context, const QString& message) {
  std::lock_guard lock(g_logMutex);
  g_log += QString::fromUtf8(context.category ? context.category : "") + QLatin1Char(' ') +
           message + QLatin1Char('\n');
}

} // namespace

TEST(SecretsNotLoggedTest, NoLoginRoadLogsOrTracesAPassword) {
  qputenv("VORNZUD_TRACE", "1");
  ASSERT_TRUE(DebugTraceEnabled()) << "the trace must be on for this test to see it";
  QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\n*.info=true"));
  const QtMessageHandler previous = qInstallMessageHandler(Collect);
  StderrCapture stderrCapture;
  const QString right = QStringLiteral("Pw-Right-7319"), wrong = QStringLiteral("Pw-Wrong-4482"),
                changed = QStringLiteral("Pw-New-5561");
  {
    // The block ends the device object and the simulator before the trace is taken, so what they
    // write while closing is searched as well.
    FamilySimulator sim;
    sim.Device(64).SetPassword(right);
    const DeviceConfig vorn = sim.Config(64);

    std::unique_ptr<CIDevice> device = sim.AdapterDevice(DEVTYPE_VORN, wrong);
    EXPECT_EQ(device->Login(1), 0);
    device->SetPassword(right);
    ASSERT_EQ(device->Login(1), 1);
    sim.Device(64).DropLinks(100); // lost and logged in again with the kept password
    ASSERT_TRUE(WaitUntil([&] { return sim.Device(64).Stats().logins >= 2; }));

    EXPECT_EQ(TestLoginZELK(vorn.address, vorn.dataPort, vorn.user, right), 1);
    EXPECT_EQ(TestLoginZELK(vorn.address, vorn.dataPort, vorn.user, wrong), 0);
    EXPECT_EQ(TestLoginOnvif(sim.Config(256).address, "qorte", wrong), 0);
    EXPECT_EQ(TestLoginHiDvr(sim.Config(16).address, sim.Config(16).dataPort, "qorte", wrong), 0);
    VornIOTC_Init();
    VornIOTC_AVInit(4);
    EXPECT_EQ(TestLoginTUTKP2P(sim.Config(128).p2pId, "qorte", wrong), 0);
    VornIOTC_UnInit();
    EXPECT_EQ(sim.Sim().Execute(QStringLiteral("password 1 %1").arg(changed)), "OK");
  }
  const QString traced = QString::fromUtf8(stderrCapture.Take());
  // The handler goes back before the lock is taken: the mutex is not recursive, so a message
  // logged by this thread under the lock would otherwise hang in Collect.
  qInstallMessageHandler(previous);
  QLoggingCategory::setFilterRules(QString());
  std::lock_guard lock(g_logMutex);

  EXPECT_TRUE(traced.contains(QLatin1String("ZELK_OpenOnvifDevice Return")))
      << "the trace was captured";
  EXPECT_TRUE(g_log.contains(QLatin1String("vz.devsim"))) << "the logs were captured";
  for (const QString& secret : {right, wrong, changed}) {
    EXPECT_FALSE(traced.contains(secret)) << secret.toStdString() << " in the trace";
    EXPECT_FALSE(g_log.contains(secret)) << secret.toStdString() << " in a log";
  }
}
