/*
 * Turns outside descriptions of simulated devices into checked configurations. A command-line spec
 * is first rewritten as a JSON object, so it takes the same path as a device in the configuration
 * file: the type picks the family defaults, the given keys replace them, and the merged result is
 * checked. Loading a file repeats this for each entry of its device list, with the list position
 * as the device index. Results are built in a local copy and reach the caller's structure after
 * the last check has passed; on failure the function returns false and the error text says why.
 */
#include "DeviceConfig.h"

#include "adapters/DevsimProtocol.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// Tested against the file size before reading, and passed to read() as well, so no more than this
// is parsed.
constexpr qint64 kMaxConfigFile = 1024 * 1024;
const QString kDefaultUser = QStringLiteral("qorte");
const QString kDefaultPassword = QStringLiteral("907135");

// One row of family defaults. ForType tests userAsPassword before emptyPassword, so a row with
// both set would use the user name as password.
struct Family {
  std::uint32_t type;
  const char* model;
  int dataPort;
  int channels;
  bool userAsPassword; // else the default password, or empty below
  bool emptyPassword;
  bool p2p;
};

// The system's families: type code, model, data port, channels, default password rule.
constexpr Family kFamilies[] = {
    {1, "DVS", 8200, 4, true, false, false},    {16, "DVR", 8200, 16, false, false, false},
    {18, "A3", 8200, 1, false, false, false},   {20, "A5", 8200, 1, false, true, false},
    {22, "A6", 8200, 1, false, true, false},    {64, "VEZIDIVU", 8200, 1, true, false, false},
    {128, "TUTK", 8200, 1, true, false, true},  {256, "ONVIF", 554, 1, false, false, false},
    {288, "LTP2P", 8200, 1, true, false, true},
};

// Returns null for a code outside the table. DeviceFromJson refuses such a type, while ForType
// falls back to generic values.
const Family* FindFamily(std::uint32_t type) {
  for (const Family& f : kFamilies)
    if (f.type == type)
      return &f;
  return nullptr;
}

// Expects the defaults in out already: a missing key keeps its value, so {"width": 640} on a
// 704x576 stream at 10 fps gives 640x576 at 10. On failure out has been changed, so callers pass a
// copy they can throw away.
bool ReadStream(const QJsonValue& value, StreamConfig* out, QString* error) {
  const QJsonObject o = value.toObject();
  out->width = o.value(QLatin1String("width")).toInt(out->width);
  out->height = o.value(QLatin1String("height")).toInt(out->height);
  out->fps = o.value(QLatin1String("fps")).toInt(out->fps);
  if (out->width < 16 || out->width > 1920 || out->height < 16 || out->height > 1080 ||
      out->fps < 1 || out->fps > 30) {
    *error = QStringLiteral("stream size must be 16x16 to 1920x1080 at 1 to 30 fps");
    return false;
  }
  return true;
}

constexpr int kMaxPictureCycle = 250; // ten seconds of pictures at 25 a second

// Runs on the merged configuration, and the first broken rule supplies the error. Port 0 passes
// for both ports, but -1 passes for HTTP alone. Name and user are measured in UTF-8 bytes, not
// characters, so an accented letter can count twice.
bool Check(const DeviceConfig& d, QString* error) {
  if (d.channels < 1 || d.channels > devsim::kMaxChannels)
    *error = QStringLiteral("channels must be 1 to %1").arg(devsim::kMaxChannels);
  else if (d.dataPort < 0 || d.dataPort > 65535 || d.httpPort < -1 || d.httpPort > 65535)
    *error = QStringLiteral("bad port");
  else if (d.pictureCycle < 0 || d.pictureCycle > kMaxPictureCycle)
    *error = QStringLiteral("pictureCycle must be 0 to %1").arg(kMaxPictureCycle);
  else if (d.name.toUtf8().size() >= devsim::kMaxTextBytes ||
           d.user.toUtf8().size() >= devsim::kMaxTextBytes)
    *error = QStringLiteral("name or user too long");
  else
    return true;
  return false;
}

} // namespace

bool IsKnownFamily(std::uint32_t type) { return FindFamily(type) != nullptr; }

// An unknown type still yields a usable device: model DEVICE, one channel, port 8200 and the user
// name as password. The index counts from 0 but the name from 1, so type 64 with index 0 is named
// VEZIDIVU-1.
DeviceConfig DeviceConfig::ForType(std::uint32_t type, int index) {
  DeviceConfig d;
  const Family* f = FindFamily(type);
  d.type = type;
  d.model = f ? QString::fromLatin1(f->model) : QStringLiteral("DEVICE");
  d.dataPort = f ? f->dataPort : 8200;
  d.channels = f ? f->channels : 1;
  d.user = kDefaultUser;
  d.password = !f || f->userAsPassword ? kDefaultUser
               : f->emptyPassword      ? QString()
                                       : kDefaultPassword;
  d.name = QStringLiteral("%1-%2").arg(d.model).arg(index + 1);
  // The last three bytes are the low byte of the type and the low 16 bits of the index. Type 64
  // with index 300 ends in 40:01:2C. Types 256 and 288 give 00 and 20 here, which no other family
  // in the table uses.
  d.mac = QStringLiteral("02:56:5A:%1:%2:%3")
              .arg(type & 0xFF, 2, 16, QLatin1Char('0'))
              .arg((index >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
              .arg(index & 0xFF, 2, 16, QLatin1Char('0'))
              .toUpper();
  // Type 128 with index 0 becomes VZ128-000001.
  if (f && f->p2p)
    d.p2pId = QStringLiteral("VZ%1-%2").arg(type).arg(index + 1, 6, 10, QLatin1Char('0'));
  d.domain = QStringLiteral("dev%1.vorn.local").arg(index + 1);
  if (type == 64)
    d.configKind = 100004;
  return d;
}

// The type must be known before any other key is applied, because it selects the defaults those
// keys replace. A missing type counts as 64.
bool DeviceFromJson(const QJsonObject& o, int index, DeviceConfig* out, QString* error) {
  const int type = o.value(QLatin1String("type")).toInt(64);
  if (!IsKnownFamily(std::uint32_t(type))) {
    *error = QStringLiteral("unknown device type %1").arg(type);
    return false;
  }
  DeviceConfig d = DeviceConfig::ForType(std::uint32_t(type), index);
  // Testing for the key, not for an empty value, lets a file set a field to empty text, for
  // example to clear a default password. Going through a variant also accepts a number, so a
  // password written as 1234 becomes the text "1234".
  auto text = [&](const char* key, QString* field) {
    if (o.contains(QLatin1String(key)))
      *field = o.value(QLatin1String(key)).toVariant().toString();
  };
  // A spec delivers its numbers as text, and QJsonValue::toInt would ignore those; the variant
  // converts "8200" as well as 8200.
  auto number = [&](const char* key, int* field) {
    if (o.contains(QLatin1String(key)))
      *field = o.value(QLatin1String(key)).toVariant().toInt();
  };
  text("name", &d.name);
  text("address", &d.address);
  text("user", &d.user);
  text("password", &d.password);
  text("mac", &d.mac);
  text("p2pId", &d.p2pId);
  text("domain", &d.domain);
  text("model", &d.model);
  text("firmware", &d.firmware);
  number("dataPort", &d.dataPort);
  number("httpPort", &d.httpPort);
  number("channels", &d.channels);
  number("loginTimeoutMs", &d.loginTimeoutMs);
  number("idleTimeoutMs", &d.idleTimeoutMs);
  number("upgradeMs", &d.upgradeMs);
  number("rebootMs", &d.rebootMs);
  number("httpDelayMs", &d.httpDelayMs);
  number("pictureCycle", &d.pictureCycle);
  if (o.contains(QLatin1String("configKind")))
    d.configKind = std::uint32_t(o.value(QLatin1String("configKind")).toVariant().toLongLong());
  // Audio may come as text from a spec: "false", "0" and empty text turn it off, other text turns
  // it on.
  if (o.contains(QLatin1String("audio")))
    d.audio = o.value(QLatin1String("audio")).toVariant().toBool();
  if (o.contains(QLatin1String("audioCodec"))) {
    const QString codec = o.value(QLatin1String("audioCodec")).toString();
    if (codec != QLatin1String("pcm") && codec != QLatin1String("g711u")) {
      *error = QStringLiteral("audioCodec must be pcm or g711u");
      return false;
    }
    d.audioCodec =
        codec == QLatin1String("pcm") ? devsim::AudioCodec::Pcm16 : devsim::AudioCodec::G711u;
  }
  if (o.contains(QLatin1String("main")) &&
      !ReadStream(o.value(QLatin1String("main")), &d.main, error))
    return false;
  if (o.contains(QLatin1String("sub")) && !ReadStream(o.value(QLatin1String("sub")), &d.sub, error))
    return false;
  // Comes after the last key so that defaults and given values are judged together, and before out
  // is written.
  if (!Check(d, error))
    return false;
  *out = d;
  return true;
}

// Pairs are cut at commas, so a value cannot contain one, and empty pieces are skipped. The first
// equals sign ends the key, and later ones belong to the value. A repeated key replaces the
// earlier value.
bool DeviceFromSpec(const QString& spec, int index, DeviceConfig* out, QString* error) {
  QJsonObject o;
  for (const QString& pair : spec.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const qsizetype eq = pair.indexOf(QLatin1Char('='));
    // Covers both a missing equals sign (-1) and an empty key (0).
    if (eq <= 0) {
      *error = QStringLiteral("expected key=value, got \"%1\"").arg(pair);
      return false;
    }
    const QString key = pair.left(eq).trimmed();
    const QString value = pair.mid(eq + 1).trimmed();
    if (key == QLatin1String("main") || key == QLatin1String("sub")) {
      // WIDTHxHEIGHT[@FPS]
      const QStringList size = value.split(QRegularExpression(QStringLiteral("[x@]")));
      // A missing part reads as 0, so "640" gives height 0, which ReadStream refuses. Without a
      // rate the fps key is left out and the default rate stays.
      QJsonObject stream{{"width", size.value(0).toInt()}, {"height", size.value(1).toInt()}};
      if (size.size() > 2)
        stream.insert(QLatin1String("fps"), size.value(2).toInt());
      o.insert(key, stream);
    } else {
      o.insert(key, value);
    }
  }
  // DeviceFromJson reads the type with toInt(64), which would take text as missing and choose 64.
  // Text that is not a number becomes 0 here and is refused as an unknown type.
  if (o.contains(QLatin1String("type")))
    o.insert(QLatin1String("type"), o.value(QLatin1String("type")).toVariant().toInt());
  return DeviceFromJson(o, index, out, error);
}

// Keys absent from the file keep the SimulatorConfig defaults, and a file without a device list
// loads with no devices.
bool LoadSimulatorConfig(const QString& path, SimulatorConfig* out, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
    return false;
  }
  if (file.size() > kMaxConfigFile) {
    *error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(kMaxConfigFile);
    return false;
  }
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(file.read(kMaxConfigFile), &parseError);
  if (!doc.isObject()) {
    *error = QStringLiteral("%1: %2").arg(path, parseError.errorString());
    return false;
  }
  const QJsonObject root = doc.object();
  SimulatorConfig config;
  config.controlAddress =
      root.value(QLatin1String("controlAddress")).toString(config.controlAddress);
  config.controlPort = root.value(QLatin1String("controlPort")).toInt(config.controlPort);
  config.searchAddress = root.value(QLatin1String("searchAddress")).toString(config.searchAddress);
  config.searchPort = root.value(QLatin1String("searchPort")).toInt(config.searchPort);
  const QJsonArray devices = root.value(QLatin1String("devices")).toArray();
  for (int i = 0; i < devices.size(); ++i) {
    DeviceConfig d;
    // The position i also numbers the device, so moving an entry in the list changes its default
    // name, MAC and P2P id.
    if (!DeviceFromJson(devices[i].toObject(), i, &d, error)) {
      *error = QStringLiteral("%1: device %2: %3").arg(path).arg(i).arg(*error);
      return false;
    }
    config.devices.append(d);
  }
  *out = config;
  return true;
}
