// devsim: runs simulated devices on loopback until "shutdown", SIGINT or SIGTERM; or, with
// --send, passes one command to a running simulator's control port. See PROTOCOL.md.
#include "DeviceSimulator.h"
#include "adapters/DevsimSocket.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <poll.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

constexpr int kDefaultControlPort = 7600;
constexpr int kDefaultSearchPort = 7601;

// Passes one line to the control port and turns the reply into an exit code: 0 when the answer
// starts with OK, 1 for another answer or none, 2 when connecting or sending fails. The newline
// added here ends the command, so the caller passes it without one.
int Send(const QString& address, int port, const QString& command) {
  devsim::ConnectResult result;
  QString error;
  devsim::Socket s = devsim::ConnectTcp(address, std::uint16_t(port), 3000, true, &result, &error);
  const QByteArray line = command.toUtf8() + '\n';
  if (result != devsim::ConnectResult::Ok ||
      !devsim::SendAll(s.fd(), line.constData(), line.size(), devsim::NowMs() + 3000)) {
    std::fprintf(stderr, "devsim: %s\n",
                 qPrintable(error.isEmpty() ? QStringLiteral("cannot send") : error));
    return 2;
  }
  QByteArray answer;
  const std::int64_t deadline = devsim::NowMs() + 5000;
  // Collects the answer until a newline arrives, 5 seconds have passed or 64 KiB are held, because
  // a reply may come in several pieces.
  while (!answer.contains('\n') && devsim::NowMs() < deadline && answer.size() < 65536) {
    char buffer[4096];
    const qsizetype n = devsim::ReadSome(s.fd(), buffer, sizeof buffer);
    // Zero or -1 ends the reading with whatever has arrived. Other negative results fall through
    // to the wait below and are tried again.
    if (n == 0 || n == -1)
      break;
    if (n > 0) {
      answer.append(buffer, n);
    } else {
      // The wait is clamped at 0, since poll takes a negative timeout as "wait for ever" and the
      // deadline can pass between the loop's test and this line.
      pollfd p{s.fd(), POLLIN, 0};
      ::poll(&p, 1, int(std::max<std::int64_t>(0, deadline - devsim::NowMs())));
    }
  }
  std::printf("%s\n", answer.trimmed().constData());
  return answer.startsWith("OK") ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("devsim"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Simulated surveillance devices on loopback."));
  parser.addHelpOption();
  parser.addOptions({
      {QStringLiteral("config"), QStringLiteral("JSON configuration file."),
       QStringLiteral("file")},
      {QStringLiteral("device"),
       QStringLiteral("A device: key=value,... (type, address, dataPort, httpPort, "
                      "user, password, channels, name, mac, p2pId, domain, model, "
                      "main=WxH@FPS, sub=WxH@FPS, audio, audioCodec=pcm|g711u). Repeatable."),
       QStringLiteral("spec")},
      {QStringLiteral("control-port"), QStringLiteral("Control port (0 = free, -1 = none)."),
       QStringLiteral("port")},
      {QStringLiteral("search-port"), QStringLiteral("LAN search UDP port (0 = free, -1 = none)."),
       QStringLiteral("port")},
      {QStringLiteral("send"),
       QStringLiteral("Send one control command to a running simulator and exit."),
       QStringLiteral("command")},
  });
  parser.process(app);

  SimulatorConfig config;
  // Settings are layered: these defaults first, then the configuration file, then the port
  // options, so a later source wins.
  config.controlPort = kDefaultControlPort;
  config.searchPort = kDefaultSearchPort;
  QString error;
  if (parser.isSet(QStringLiteral("config")) &&
      !LoadSimulatorConfig(parser.value(QStringLiteral("config")), &config, &error)) {
    std::fprintf(stderr, "devsim: %s\n", qPrintable(error));
    return 2;
  }
  if (parser.isSet(QStringLiteral("control-port")))
    config.controlPort = parser.value(QStringLiteral("control-port")).toInt();
  if (parser.isSet(QStringLiteral("search-port")))
    config.searchPort = parser.value(QStringLiteral("search-port")).toInt();
  // Handled before the devices are read, so that sending a command needs no --device, yet after
  // the port options, so that --control-port picks the simulator to reach.
  if (parser.isSet(QStringLiteral("send")))
    return Send(config.controlAddress, config.controlPort, parser.value(QStringLiteral("send")));

  const QStringList specs = parser.values(QStringLiteral("device"));
  for (const QString& spec : specs) {
    DeviceConfig device;
    // The index passed is the number of devices already held, so command-line devices are numbered
    // on from those of the file.
    if (!DeviceFromSpec(spec, int(config.devices.size()), &device, &error)) {
      std::fprintf(stderr, "devsim: --device %s: %s\n", qPrintable(spec), qPrintable(error));
      return 2;
    }
    config.devices.append(device);
  }
  if (config.devices.isEmpty()) {
    std::fprintf(stderr, "devsim: no device given (--config or --device)\n");
    return 2;
  }

  // SIGINT and SIGTERM are taken by sigtimedwait below, on this thread only.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Blocked before Start, because threads inherit the mask of the thread that creates them. A
  // thread with these signals unblocked could take one and end the process without Stop.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  DeviceSimulator simulator(config);
  if (!simulator.Start(&error)) {
    std::fprintf(stderr, "devsim: %s\n", qPrintable(error));
    return 1;
  }
  std::printf("devsim: %d devices, control port %d, search port %d\n", simulator.DeviceCount(),
              config.controlPort >= 0 ? simulator.ControlPort() : -1,
              config.searchPort >= 0 ? simulator.SearchPort() : -1);
  // Output to a pipe is buffered, so without the flush a script waiting for the port numbers would
  // not see them while the simulator runs.
  std::fflush(stdout);
  const timespec step{0, 100 * 1000 * 1000};
  while (!simulator.ShutdownRequested()) {
    // Returns the signal's number, or -1 after 100 ms without one, which leads back to the
    // shutdown test. A shutdown command is thus noticed within about a tenth of a second.
    if (sigtimedwait(&stopSignals, nullptr, &step) > 0)
      break;
  }
  simulator.Stop();
  return 0;
}
