// What a hostile client can send a simulated device: the device protocol before and after a
// proper login, camera HTTP requests, control lines, device specs and search probes.
#include "CameraHttp.h"
#include "ControlCommand.h"
#include "DeviceLink.h"
#include "DeviceSimulator.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

using namespace devsim;

namespace {

DeviceConfig SmallDevice() {
  DeviceConfig c = DeviceConfig::ForType(64);
  c.channels = 2;
  c.dataPort = 0;
  c.httpPort = -1;
  c.main = {64, 48, 5};
  c.sub = {32, 32, 5};
  return c;
}

// A link that has greeted and logged in properly.
void LogIn(DeviceLink& link) {
  QByteArray out;
  const QByteArray hello = EncodeMessage(MsgType::Hello, 1, Hello{});
  link.OnBytes(hello.constData(), hello.size(), &out);
  FrameDecoder decoder;
  decoder.Append(out.constData(), out.size());
  Frame frame;
  HelloReply greeting;
  if (decoder.Next(&frame, nullptr) != FrameDecoder::Status::Ready ||
      !Decode(frame.payload, &greeting))
    __builtin_trap();
  const QByteArray login = EncodeMessage(
      MsgType::Login, 2, Login{"qorte", LoginProof("qorte", greeting.nonce, "qorte"), 0});
  if (!link.OnBytes(login.constData(), login.size(), &out) || !link.LoggedIn())
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  static SimDevice device(SmallDevice());
  static DeviceSimulator simulator;
  static const bool started = [] {
    QString error;
    simulator.AddDevice(SmallDevice(), &error);
    return true;
  }();
  (void)started;

  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QByteArray out;
  DeviceLink fresh(device);
  fresh.OnBytes(bytes.constData(), bytes.size(), &out);
  DeviceLink logged(device);
  LogIn(logged);
  logged.OnBytes(bytes.constData(), bytes.size(), &out);
  QString name2;
  logged.TakeUpgrade(&name2);

  CameraHttpRespond(bytes, device);
  const QString text = QString::fromUtf8(bytes);
  // No shutdown, and no calls out to whatever listens on this machine.
  if (!text.contains(QLatin1String("shutdown")) && !text.contains(QLatin1String("backconnect")))
    RunControlCommand(simulator, text);
  DeviceConfig config;
  QString error;
  DeviceFromSpec(text, 0, &config, &error);
  SearchProbe probe;
  if (Decode(bytes, &probe))
    simulator.SearchAnswers(probe);
  NetChangeRequest change;
  if (Decode(bytes, &change))
    simulator.ChangeNetwork(change);
  return 0;
}
