// An alarm storm through the whole program: 36 armed channels (9 devices of 4) raise motion
// every 100 ms for 60 s in the devsim program; the program's action server throttles them and
// the main frame runs each accepted alarm's linkage (plan 1: map pin and sound), writes its Alarm
// row and lists it, while a worker measures how soon the UI thread answers a posted message.
#include "DevsimProgram.h"
#include "ProgramBench.h"

#include "device/DeviceCache.h"
#include "device/DeviceTypes.h"
#include "device/ObjectRegistry.h"
#include "foundation/DbHelpers.h"
#include "platform/DbConnection.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "platform/WindowMessages.h"
#include "shell/QelDvrClientApp.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

constexpr int kDevices = 9;
constexpr int kChannels = 4;
constexpr int kStormEveryMs = 100;
constexpr int kThrottleSeconds = 10;

// The UI thread's answer times while the event loop runs as long as running() holds: p99 and
// worst.
std::pair<double, double> AnswerTimes(const std::function<bool()>& running) {
  Probe probe;
  std::atomic<bool> probing{true};
  std::thread poster([&] {
    while (probing) {
      const auto now = std::chrono::steady_clock::now().time_since_epoch();
      PostMessage(probe.GetSafeHwnd(), kProbeMessage,
                  WPARAM(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
      std::this_thread::sleep_for(std::chrono::milliseconds(kProbeEveryMs));
    }
  });
  while (running())
    RunEventLoop(20);
  probing = false;
  poster.join();
  QCoreApplication::processEvents();
  std::vector<double> delays = probe.delays;
  std::sort(delays.begin(), delays.end());
  if (delays.empty())
    return {0, 0};
  return {delays[size_t(double(delays.size() - 1) * 0.99)], delays.back()};
}

void UseHome(const QString& home) {
  Folders::SetProgramDir(home + QLatin1Char('/'));
  Folders::SetResourceDir(QStringLiteral(VZ_RESOURCE_DIR));
  SettingsStore::setFile(home + QStringLiteral("/settings.ini"));
}

// The armed devices, their channels on plan 1 for motion, plan 1 with map pin and sound.
bool Prepare(const QStringList& ports) {
  BenchApp app;
  if (!app.InitInstance())
    return false;
  const int area = int(ExecuteInsert("insert into AreaMng(AreaName,ParentAreaID) values(?,?)",
                                     {QStringLiteral("Bench"), 0}));
  for (int d = 0; d < kDevices; ++d) {
    const qint64 dev = ExecuteInsert(
        "insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,ChannelNum,LoginName,"
        "LoginPsw,IsDefence) values(?,?,?,?,?,?,?,?,?,?)",
        {area, QStringLiteral("Cam %1").arg(d + 1), QStringLiteral("127.0.1.%1").arg(d + 1),
         ports.value(d), 80, DEVTYPE_VORN, kChannels, QStringLiteral("qorte"),
         QStringLiteral("qorte"), 1});
    for (int ch = 1; ch <= kChannels; ++ch)
      ExecuteInsert("insert into ChannelMng(DevID,ChNo,ChName,StreamType,TriggerID_md) "
                    "values(?,?,?,?,?)",
                    {dev, ch, QStringLiteral("View %1").arg(ch), 0, 1});
  }
  ExecuteSql("update [Trigger] set AlarmMap=1, AlarmSound=1, RingTime=5 where ID=1");
  ExecuteSql("insert into UserList(UserName,UserPsw,UserRight,RememberPwd,DefaultUser,UserLevel) "
             "values('admin','x','32767','0','1','1')");
  app.ExitInstance();
  return true;
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms)
      return false;
    RunEventLoop(50);
  }
  return true;
}

// The storm in this process, against the program started here; prints "key=value" lines.
int Storm(std::uint16_t controlPort, int seconds) {
  const int ticks = seconds * 1000 / kStormEveryMs;
  BenchApp app;
  if (!app.InitInstance())
    return 1;
  if (!WaitFor([] { return LoggedIn() == kDevices; }, 120000)) {
    std::fprintf(stderr, "only %d devices logged in\n", LoggedIn());
    return 1;
  }
  // The yardstick: the same answer times with the program idle.
  QElapsedTimer idle;
  idle.start();
  const auto [idleP99, idleMax] = AnswerTimes([&] { return idle.elapsed() < 3000; });

  // The storm keeps its own clock: a tick every 100 ms, as many as the seconds asked hold. An alarm
  // counts as raised when the simulator answered OK for its device.
  std::atomic<bool> storming{true};
  std::atomic<int> raised{0};
  std::atomic<std::int64_t> firstRaised{0}, lastRaised{0}; // the clock's seconds, as events carry
  QElapsedTimer wall;
  wall.start();
  std::thread storm([&] {
    QTcpSocket control;
    control.connectToHost(QStringLiteral("127.0.0.1"), controlPort);
    if (!control.waitForConnected(3000)) {
      storming = false;
      return;
    }
    auto next = std::chrono::steady_clock::now();
    for (int tick = 0; tick < ticks; ++tick) {
      QByteArray lines;
      for (int d = 0; d < kDevices; ++d)
        lines += "alarm " + QByteArray::number(d) + " 0 motion\n";
      control.write(lines);
      control.waitForBytesWritten(1000);
      QByteArray answers;
      while (answers.count('\n') < kDevices && control.waitForReadyRead(1000))
        answers += control.readAll();
      int accepted = 0;
      for (const QByteArray& answer : answers.split('\n'))
        accepted += answer.trimmed() == "OK";
      if (accepted > 0) {
        const std::int64_t now = QDateTime::currentSecsSinceEpoch();
        if (firstRaised == 0)
          firstRaised = now;
        lastRaised = now;
      }
      raised += accepted * kChannels;
      next += std::chrono::milliseconds(kStormEveryMs);
      std::this_thread::sleep_until(next);
    }
    storming = false;
  });
  const auto [p99, worst] = AnswerTimes([&] { return storming.load(); });
  storm.join();
  const double stormSeconds = double(wall.elapsed()) / 1000.0;
  RunEventLoop(500); // what the action server let through is handled
  const int rows = GetRecordCount(QStringLiteral("SELECT * FROM [Alarm] where AlarmType = 40001"));
  const int channels = kDevices * kChannels;
  // The throttle lets one alarm of a channel through per 10 s of the clock's whole seconds, the
  // event's time: over the seconds between the first and the last alarm raised.
  const std::int64_t span = firstRaised > 0 ? lastRaised - firstRaised : 0;
  const int goal = raised > 0 ? channels * int(span / kThrottleSeconds + 1) : 0;
  std::printf("raised=%d\nraised_asked=%d\naccepted=%d\naccepted_goal=%d\nalarm_rows_per_s=%f\n"
              "ui_delay_p99_ms=%f\nui_delay_max_ms=%f\nidle_ui_delay_p99_ms=%f\n"
              "idle_ui_delay_max_ms=%f\nstorm_s=%f\n",
              raised.load(), ticks * channels, rows, goal, double(rows) / stormSeconds, p99, worst,
              idleP99, idleMax, stormSeconds);
  std::fflush(stdout);
  std::_Exit(0); // as the program ends: no thread is stopped
}

void BM_AlarmStorm(benchmark::State& state) {
  const QString seconds = QString::number(BenchSetting("VZ_BENCH_SECONDS", 60, 3));
  for (auto _ : state) {
    QTemporaryDir home;
    Simulator sim;
    QString error;
    if (!sim.Start(kDevices, 1, QSize(176, 144), &error, kChannels))
      return state.SkipWithError(qPrintable(error));
    QStringList ports;
    for (int d = 0; d < kDevices; ++d)
      ports << QString::number(sim.Port(d));
    // An unattended run: the program's start-up shows no setup wizard.
    const QString noWizard = QStringLiteral("--no-wizard");
    if (!RunChild({QStringLiteral("--prepare"), home.path(), ports.join(','), noWizard}, nullptr))
      return state.SkipWithError("the preparation failed");
    if (!RunChild({QStringLiteral("--storm"), home.path(), QString::number(sim.ControlPort()),
                   seconds, noWizard},
                  &state, 600000))
      return state.SkipWithError("the storm failed");
    CheckLoad(state, "alarms", state.counters["raised_asked"], state.counters["raised"]);
  }
}

BENCHMARK(BM_AlarmStorm)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  QApplication app(argc, argv);
  if (argc == 5 && QByteArray(argv[1]) == "--prepare") {
    UseHome(QString::fromLocal8Bit(argv[2]));
    Folders::SeedProgramDir();
    return Prepare(QString::fromLocal8Bit(argv[3]).split(',')) ? 0 : 1;
  }
  if (argc == 6 && QByteArray(argv[1]) == "--storm") {
    UseHome(QString::fromLocal8Bit(argv[2]));
    return Storm(std::uint16_t(QByteArray(argv[3]).toUInt()), QByteArray(argv[4]).toInt());
  }
  return RunBenchmarks(argc, argv);
}
