/*
 * Turns what a device reports about itself into the texts of a list row, the login it is stored
 * with and the values a form shows. Kinds are recognised by case-sensitive substring tests made in
 * a fixed order, so the order of the tests is part of the result. The functions keep no state. Row
 * texts built here are also the input of the login functions, which take kind, address and ports
 * as the strings a list shows.
 */
#include "devadmin/FoundDeviceRules.h"

#include "devadmin/DeviceFormRules.h"
#include "devadmin/DeviceLoginDefaults.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr int kListedIpChars = 29;
constexpr int kListedNameChars = 63;
constexpr qsizetype kMarkUrlMinChars = 16;

QString ChannelText(int channels) { return QString::number(channels == 0 ? 1 : channels); }

QString Generated(const QString& prefix, const QString& ip, const QString& port) {
  return QStringLiteral("%1_%2_%3").arg(prefix, ip, port);
}

} // namespace

// The order of the texts must stay that of FoundColumn, because the pages read cells back by those
// indexes.
QStringList FoundRowTexts(const SearchDeviceInfo& r, int rowNumber) {
  return {QString::number(rowNumber), SearchKindLabel(r.kind),    r.name.left(kListedNameChars),
          r.ip.left(kListedIpChars),  QString::number(r.webPort), QString::number(r.dataPort),
          SearchMacText(r),           ChannelText(r.channels)};
}

// The tests run from top to bottom and the first hit returns: a kind containing both "DVR" and
// "A5" becomes type 16, not 20. Only the ONVIF name is built from the HTTP port; the others carry
// the data port.
FOUND_DEVICE_LOGIN FoundDeviceLogin(const QString& kind, const QString& ip, const QString& dataPort,
                                    const QString& httpPort) {
  const QString user = DefaultDeviceUser();
  const auto has = [&kind](const char* text) { return kind.contains(QLatin1String(text)); };
  if (has("VEZIDIVU"))
    return {64, Generated(QStringLiteral("VEZIDIVU"), ip, dataPort), user, DefaultDevicePassword()};
  if (has("DVR"))
    return {16, QStringLiteral("DVR_%1_%2").arg(ip, dataPort), user, DefaultRecorderPassword()};
  if (has("A3"))
    return {18, Generated(QStringLiteral("A3"), ip, dataPort), user, DefaultRecorderPassword()};
  if (has("ONVIF"))
    return {256, QStringLiteral("ONVIF_%1_%2").arg(ip, httpPort), user, DefaultRecorderPassword()};
  if (has("A5"))
    return {20, Generated(QStringLiteral("A5"), ip, dataPort), user, QString()};
  if (has("A6"))
    return {22, Generated(QStringLiteral("A6"), ip, dataPort), user, QString()};
  return {4, Generated(QStringLiteral("VEZIDIVU"), ip, dataPort), user, DefaultDevicePassword()};
}

FOUND_DEVICE_LOGIN BackConnectLogin(const QString& kind, const QString& ip,
                                    const QString& dataPort) {
  return {kind.contains(QLatin1String("VEZIDIVU")) ? 64 : 4,
          Generated(QStringLiteral("VEZIDIVU"), ip, dataPort), DefaultDeviceUser(),
          DefaultDevicePassword()};
}

// Unlike FoundDeviceLogin, a kind that matches nothing is shown as 64, not 4.
int ClickedDeviceType(const QString& kind) {
  const auto has = [&kind](const char* text) { return kind.contains(QLatin1String(text)); };
  if (has("VEZIDIVU"))
    return 64;
  if (has("DVR"))
    return 16;
  if (has("ONVIF"))
    return 256;
  if (has("A5"))
    return 20;
  if (has("A6"))
    return 22;
  return 64;
}

QString ClickedDevicePassword(const QString& kind) {
  if (kind.contains(QLatin1String("DVR")))
    return DefaultRecorderPassword();
  if (kind.contains(QLatin1String("A6")))
    return QString();
  return DefaultDevicePassword();
}

QString MarkedHost(const QString& address) {
  const qsizetype slashes = address.indexOf(QLatin1String("//"));
  if (address.size() <= kMarkUrlMinChars || slashes < 0)
    return address;
  const qsizetype colon = address.indexOf(QLatin1Char(':'), slashes + 2);
  return colon < 0 ? QString() : address.mid(slashes + 2, colon - slashes - 2);
}

QString MacText(const MacBytes& m) {
  return QString::asprintf("%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
}

// The fields are little-endian at fixed offsets; the last one starts at 88 and takes two bytes,
// hence the minimum of 90. They are gathered in a local value and copied out at the end.
bool ParseBackConnectRecord(const QByteArray& record, BACKCONNECT_DEVICE* out) {
  if (!out || record.size() < kBackConnectMinBytes)
    return false;
  const auto* b = reinterpret_cast<const uchar*>(record.constData());
  BACKCONNECT_DEVICE d;
  d.kindCode = qFromLittleEndian<quint32>(b + 4);
  const quint32 address = qFromLittleEndian<quint32>(b + 8);
  // The highest byte of the number comes first in the text: 0xC0A80105 reads as 192.168.1.5.
  d.ip = QStringLiteral("%1.%2.%3.%4")
             .arg(address >> 24)
             .arg((address >> 16) & 0xFF)
             .arg((address >> 8) & 0xFF)
             .arg(address & 0xFF);
  d.httpPort = qFromLittleEndian<quint16>(b + 14);
  d.name = FieldText(record.constData() + 16, 32);
  std::memcpy(d.mac.data(), b + 48, d.mac.size());
  d.channels = b[56];
  d.dataPort = qFromLittleEndian<quint16>(b + 88);
  *out = d;
  return true;
}

// A foreign kind code leaves the kind text empty, and BackConnectLogin turns that empty text into
// type 4.
QStringList BackConnectRowTexts(const BACKCONNECT_DEVICE& d, int rowNumber) {
  return {QString::number(rowNumber),
          d.kindCode == kBackConnectOwnKind ? QStringLiteral("VEZIDIVU") : QString(),
          d.name.left(kListedNameChars),
          d.ip,
          QString::number(d.httpPort),
          QString::number(d.dataPort),
          MacText(d.mac),
          ChannelText(d.channels)};
}

TYPE_DEFAULTS DefaultsOfType(int type) {
  constexpr int kOnvifDataPort = 554; // RTSP's: a camera answers there, not on the SDK's port
  // The type is mapped back to its kind text so that the form and the search share one table of
  // logins. The address and ports are empty because the generated name is not used.
  const FOUND_DEVICE_LOGIN login =
      FoundDeviceLogin(ProtocolKindLiteral(ProtocolIndexOfType(type, 0)), {}, {}, {});
  return {QString::number(type == 256 ? kOnvifDataPort : 8200), login.user, login.password};
}
