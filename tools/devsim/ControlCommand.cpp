/*
 * Runs one line of text against the simulated devices and returns an answer that starts with OK or
 * ERR. Commands for the whole simulator are handled first; for the rest the second word is looked
 * up as a device and the full word list is passed on. There args[0] is still the command, args[1]
 * the device and args[2] the first real argument. Nothing is remembered between lines, as all
 * state lives in the simulator and its devices.
 */
#include "ControlCommand.h"

#include "DeviceSimulator.h"

#include <QRegularExpression>

using namespace devsim;

namespace {

QString Err(const QString& why) { return QStringLiteral("ERR ") + why; }

// Accepts a name in any letter case or a decimal number that counts as an alarm. The code is
// written even when the result is false, so callers must look at the result first.
bool ParseAlarmCode(const QString& text, std::uint32_t* code) {
  static const QMap<QString, std::uint32_t> names = {
      {QStringLiteral("motion"), event::kMotion},
      {QStringLiteral("motion2"), event::kMotionEx},
      {QStringLiteral("videoloss"), event::kVideoLoss},
      {QStringLiteral("input"), event::kAlarmInput}};
  if (names.contains(text.toLower())) {
    *code = names.value(text.toLower());
    return true;
  }
  bool ok = false;
  *code = text.toUInt(&ok);
  return ok && event::IsAlarm(*code);
}

// The answer line shows this much of the last piece, the most the client sends in one.
constexpr qsizetype kSerialShownBytes = 256;

// A missing time is valid and means 0; text that is not a number, or a negative one, is refused.
// What 0 does is left to the device call that receives it.
bool ParseMs(const QStringList& args, int index, int* ms) {
  if (args.size() <= index) {
    *ms = 0;
    return true;
  }
  bool ok = false;
  *ms = args[index].toInt(&ok);
  return ok && *ms >= 0;
}

QString List(DeviceSimulator& sim) {
  QStringList rows;
  for (int i = 0; i < sim.DeviceCount(); ++i) {
    const DeviceConfig c = sim.Device(i)->Config();
    rows << QStringLiteral("%1 %2 type=%3 %4:%5 http=%6 channels=%7")
                .arg(i)
                .arg(c.name)
                .arg(c.type)
                .arg(c.address)
                .arg(c.dataPort)
                .arg(c.httpPort)
                .arg(c.channels);
  }
  return QStringLiteral("OK ") + rows.join(QStringLiteral("; "));
}

// The numbers in the text follow the order of the arg calls, so a counter added in the middle
// shifts all later ones. The counters come from one Stats call, while the firmware comes from the
// configuration. The two flags are shown as 0 or 1.
QString Stats(SimDevice& device) {
  const DeviceStats s = device.Stats();
  return QStringLiteral(
             "OK logins=%1 refused=%2 links=%3 frames=%4 dropped=%5 audio=%6 talk=%7 events=%8 "
             "ptz=%9 http=%10 ircut=%11 offline=%12 stalled=%13 firmware=%14 outages=%15")
      .arg(s.logins)
      .arg(s.refusedLogins)
      .arg(s.links)
      .arg(s.videoFrames)
      .arg(s.droppedFrames)
      .arg(s.audioFrames)
      .arg(s.talkBytes)
      .arg(s.events)
      .arg(s.ptzCommands)
      .arg(s.httpRequests)
      .arg(s.irCutMode)
      .arg(int(s.offline))
      .arg(int(s.stalled))
      .arg(device.Config().firmware)
      .arg(s.outages);
}

// The order of the checks matters: commands that need no third word stand before the size check,
// and everything after it may read args[2] freely.
QString DeviceCommand(const QString& command, const QStringList& args, SimDevice& device) {
  int ms = 0;
  if (command == QLatin1String("stats"))
    return Stats(device);
  if (command == QLatin1String("pause")) {
    device.Pause();
    return QStringLiteral("OK");
  }
  if (command == QLatin1String("restore")) {
    device.Restore();
    return QStringLiteral("OK");
  }
  if (command == QLatin1String("drop") || command == QLatin1String("stall")) {
    // The time is optional, so "drop 0" passes 0 and "drop 0 500" passes 500.
    if (!ParseMs(args, 2, &ms))
      return Err(QStringLiteral("bad time"));
    command == QLatin1String("drop") ? device.DropLinks(ms) : device.Stall(ms);
    return QStringLiteral("OK");
  }
  if (args.size() < 3)
    return Err(QStringLiteral("missing argument"));
  bool ok = false;
  // Read for every remaining command, even where the third word is not a number, as in "login 0
  // refuse". The result counts only for the channel commands and for alarm.
  const int channel = args[2].toInt(&ok);
  const bool onChannel = command == QLatin1String("ptz") || command == QLatin1String("ptzlog") ||
                         command == QLatin1String("serial") || command == QLatin1String("talk");
  // Alarm is not in this group: it checks only that the channel is a number and passes on the
  // reason if RaiseAlarm refuses.
  if (onChannel && (!ok || !device.ValidChannel(channel)))
    return Err(QStringLiteral("no channel %1").arg(args[2]));
  if (command == QLatin1String("ptz")) {
    const PtzPosition p = device.Ptz(channel);
    return QStringLiteral("OK pan=%1 tilt=%2 zoom=%3")
        .arg(p.pan, 0, 'f', 1)
        .arg(p.tilt, 0, 'f', 1)
        .arg(p.zoom, 0, 'f', 2);
  }
  if (command == QLatin1String("ptzlog")) {
    QStringList entries;
    // A cruise entry carries preset, dwell and speed as well, so the leading word tells a reader
    // how many values follow.
    for (const PtzLogEntry& e : device.PtzLog(channel))
      entries << (e.cruise
                      ? QStringLiteral("cruise %1 %2 %3 %4/%5/%6")
                            .arg(e.command)
                            .arg(e.param1)
                            .arg(e.param2)
                            .arg(e.preset)
                            .arg(e.dwell)
                            .arg(e.speed)
                      : QStringLiteral("ptz %1 %2 %3").arg(e.command).arg(e.param1).arg(e.param2));
    return QStringLiteral("OK ") + entries.join(QStringLiteral("; "));
  }
  if (command == QLatin1String("serial")) {
    // Pieces of 3 and 5 bytes are answered with pieces=2 bytes=8 sizes=3,5 and the second piece in
    // hex. With no pieces the index is -1, for which value gives an empty array, so "last=" stays
    // empty.
    const QList<QByteArray> pieces = device.SerialPieces(channel);
    QStringList sizes;
    for (const QByteArray& piece : pieces)
      sizes << QString::number(piece.size());
    return QStringLiteral("OK pieces=%1 bytes=%2 sizes=%3 last=%4")
        .arg(pieces.size())
        .arg(pieces.join().size())
        .arg(sizes.join(','),
             QString::fromLatin1(pieces.value(pieces.size() - 1).left(kSerialShownBytes).toHex()));
  }
  if (command == QLatin1String("talk")) {
    const SimDevice::TalkLog talk = device.Talk(channel);
    // The frame is cut before it is turned into hex, so at most 512 digits are shown.
    return QStringLiteral("OK frames=%1 bytes=%2 last=%3")
        .arg(talk.frames)
        .arg(talk.bytes)
        .arg(QString::fromLatin1(talk.last.left(kSerialShownBytes).toHex()));
  }
  if (command == QLatin1String("alarm")) {
    std::uint32_t code = 0;
    // Without a fifth word the alarm is switched on. The word is compared as typed, so "OFF" gets
    // the usage text.
    const QString state = args.value(4, QStringLiteral("on"));
    if (!ok || args.size() < 4 || args.size() > 5 || !ParseAlarmCode(args[3], &code) ||
        (state != QLatin1String("on") && state != QLatin1String("off")))
      return Err(QStringLiteral("usage: alarm DEV CH CODE [on|off]"));
    const bool active = state == QLatin1String("on");
    QString error;
    return device.RaiseAlarm(channel, code, active, &error) ? QStringLiteral("OK") : Err(error);
  }
  if (command == QLatin1String("login")) {
    if (args[2] != QLatin1String("refuse") && args[2] != QLatin1String("accept"))
      return Err(QStringLiteral("usage: login DEV refuse|accept"));
    device.SetLoginRefused(args[2] == QLatin1String("refuse"));
    return QStringLiteral("OK");
  }
  if (command == QLatin1String("fail")) {
    SimOp op;
    if (!SimOpFromName(args[2], &op))
      return Err(QStringLiteral("operation must be one of ") + SimOpNames());
    bool ok = true;
    // Without a count one operation fails. 0 is accepted and passed on, a negative count is not.
    const int count = args.size() > 3 ? args[3].toInt(&ok) : 1;
    if (!ok || count < 0)
      return Err(QStringLiteral("bad count"));
    device.FailNext(op, count);
    return QStringLiteral("OK");
  }
  if (command == QLatin1String("hold")) {
    SimOp op;
    if (args.size() != 3 || !SimOpFromName(args[2], &op))
      return Err(QStringLiteral("usage: hold DEV OP; OP one of ") + SimOpNames());
    device.HoldReplies(op);
    return QStringLiteral("OK");
  }
  if (command == QLatin1String("password")) {
    // The line was split at spaces, so a password set this way is a single word.
    device.SetPassword(args[2]);
    return QStringLiteral("OK"); // never echoed
  }
  if (command == QLatin1String("backconnect")) {
    bool ok = false;
    const int port = args[2].toInt(&ok);
    // The range is checked while the port is still an int; narrowed first, 65536 would become 0.
    if (!ok || port < 1 || port > 65535 || args.size() > 4)
      return Err(QStringLiteral("usage: backconnect DEV PORT [HOST]"));
    QString error;
    return device.BackConnect(args.value(3, QStringLiteral("127.0.0.1")), std::uint16_t(port),
                              &error)
               ? QStringLiteral("OK")
               : Err(error);
  }
  if (command == QLatin1String("ircut")) {
    bool ok = false;
    const int mode = args[2].toInt(&ok);
    // The same range as the camera's ircutmode request, but set directly, without its login.
    if (!ok || mode < 0 || mode > 3)
      return Err(QStringLiteral("mode must be 0 to 3"));
    device.SetIrCutMode(mode);
    return QStringLiteral("OK");
  }
  return Err(QStringLiteral("unknown command %1 (try help)").arg(command));
}

} // namespace

QString RunControlCommand(DeviceSimulator& sim, const QString& line) {
  if (line.size() > kMaxControlLine)
    return Err(QStringLiteral("line too long"));
  // Tabs and repeated spaces count as one separator, so "  ptz   0  1 " gives three words.
  const QStringList args = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (args.isEmpty())
    return Err(QStringLiteral("empty command"));
  // Only the command word is lowered, because later words may be passwords or names in which case
  // matters.
  const QString command = args[0].toLower();
  if (command == QLatin1String("help"))
    return QStringLiteral(
        "OK list | stats DEV | ptz DEV CH | ptzlog DEV CH | serial DEV CH | talk DEV CH | alarm "
        "DEV CH CODE [on|off] | drop DEV "
        "[MS] | "
        "stall DEV [MS] | pause DEV | restore DEV | login DEV refuse|accept | fail DEV OP [COUNT] "
        "| hold DEV OP | "
        "password DEV TEXT | ircut DEV MODE | backconnect DEV PORT [HOST] | "
        "search-raw METHOD HEX | shutdown");
  if (command == QLatin1String("list"))
    return List(sim);
  if (command == QLatin1String("shutdown")) {
    sim.RequestShutdown();
    return QStringLiteral("OK");
  }
  // Handled before the device lookup, since its second word is a search method and not a device.
  if (command == QLatin1String("search-raw")) {
    bool ok = false;
    const int method = args.value(1).toInt(&ok);
    const QByteArray hex = args.value(2).toLatin1();
    // The digits must come in pairs. The check is needed because fromHex skips characters it does
    // not know instead of failing. Zero pairs also match, so a missing third word injects an empty
    // answer.
    static const QRegularExpression hexDigits(QStringLiteral("^([0-9a-fA-F]{2})*$"));
    // A3 is the upper bound that keeps the cast below within the enum, so a method added after it
    // needs this limit moved.
    if (!ok || method < 0 || method > int(SearchMethod::A3) ||
        !hexDigits.match(QString::fromLatin1(hex)).hasMatch())
      return Err(QStringLiteral("usage: search-raw METHOD HEX"));
    sim.InjectSearchAnswer(SearchMethod(method), QByteArray::fromHex(hex));
    return QStringLiteral("OK");
  }
  if (args.size() < 2)
    return Err(QStringLiteral("missing device"));
  // A negative index means not found and must be caught here, because the device is dereferenced
  // below.
  const int index = sim.FindDevice(args[1]);
  if (index < 0)
    return Err(QStringLiteral("no device %1").arg(args[1]));
  return DeviceCommand(command, args, *sim.Device(index));
}
