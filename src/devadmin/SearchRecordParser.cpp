/*
 * Decodes the raw replies of the LAN search engines into common search records. Small readers (Le,
 * Raw, Text) check the end of the buffer, so the parsers can name fixed offsets without repeating
 * that check. A single packet or answer is refused with false, while the list parsers skip an
 * unwanted record and go on with the next one. Results are built in locals and handed over only at
 * the end.
 */
#include "devadmin/SearchRecordParser.h"

#include "adapters/LanSearchSdk.h"
#include "foundation/Utf8Conversion.h"

#include <arpa/inet.h>

#include <cstring>

namespace {

constexpr std::uint32_t kPacketTag = 0x3404324;
constexpr std::uint32_t kDvrType = 3700;
constexpr int kPacketFieldsBeforeMac = 68;
constexpr int kPacketMacThreshold = 80;
constexpr int kA5Size = 156;
constexpr int kA6Size = 144;
constexpr int kA5MaxRecords = 100;
constexpr int kA6MaxRecords = 100;
constexpr int kMaxOnvifText = 8192;
const QString kNameScope = QStringLiteral("onvif://www.onvif.org/name/");
const QString kHardwareScope = QStringLiteral("onvif://www.onvif.org/hardware/");

// Little-endian (host order) integers of a record, zero beyond its end.
std::uint32_t Le(const QByteArray& b, int offset, int size) {
  // The bytes 10 27 (hex) read with size 2 give 0x2710, which is 10000. If only the first byte is
  // there, the result is 0x10.
  std::uint32_t v = 0;
  for (int i = 0; i < size && offset + i < b.size(); ++i)
    v |= std::uint32_t(std::uint8_t(b[offset + i])) << (8 * i);
  return v;
}

// Four bytes as they lie in memory (an address in network order stays so).
std::uint32_t Raw(const QByteArray& b, int offset) {
  // Unlike Le, this takes all four bytes or none: a field cut by the end of the buffer gives 0,
  // not a partial address.
  std::uint32_t v = 0;
  if (offset + 4 <= b.size())
    std::memcpy(&v, b.constData() + offset, 4);
  return v;
}

QString Text(const QByteArray& b, int offset, int width) {
  if (offset >= b.size())
    return {};
  // The width is cut to the bytes that are left, so a field at the end of a short packet is read
  // only as far as it goes.
  return FieldText(b.constData() + offset,
                   std::size_t(std::min<qsizetype>(width, b.size() - offset)));
}

void PutText(char* field, std::size_t width, const QString& text) {
  // One byte is held back, so the zeroed field always ends in a NUL. A 34-byte field takes at most
  // 33 bytes of text.
  const QByteArray bytes = text.toUtf8().left(qsizetype(width) - 1);
  std::memset(field, 0, width);
  std::memcpy(field, bytes.constData(), std::size_t(bytes.size()));
}

// The value of the first scope with the prefix, up to the next space.
QString ScopeValue(const QString& scopes, const QString& prefix) {
  const qsizetype at = scopes.indexOf(prefix);
  if (at < 0)
    return {};
  const qsizetype from = at + prefix.size();
  const qsizetype end = scopes.indexOf(QLatin1Char(' '), from);
  // A length of -1 makes mid take everything to the end, for a scope that is the last one in the
  // list.
  return scopes.mid(from, end < 0 ? -1 : end - from);
}

} // namespace

bool ParseSearchPacket(const QByteArray& packet, SearchDeviceInfo* record, NETWORK_MODIFY_INFO* net,
                       QString* why) {
  const QByteArray p = packet.left(kSearchPacketBytes);
  // why may be null. Returning false from here lets each check refuse in one statement.
  const auto refuse = [why](const char* reason) {
    if (why)
      *why = QString::fromLatin1(reason);
    return false;
  };
  // This check has to come first: p[28] below indexes the array directly and relies on at least 68
  // bytes.
  if (p.size() < kPacketFieldsBeforeMac)
    return refuse("short packet");
  if (Le(p, 4, 4) != kPacketTag)
    return refuse("Server Pack Flag Error");
  // The size the packet declares about itself. It decides whether the packet is empty and whether
  // the later fields are used, but it never bounds a read.
  const std::uint32_t size = Le(p, 0, 4);
  if (size == 0)
    return refuse("Data Null");
  SearchDeviceInfo r;
  r.kind = Le(p, 64, 4) == kDvrType ? kSearchKindDvr : kSearchKindVezidivu;
  r.ip = Text(p, 8, 16);
  r.dataPort = Le(p, 24, 2);
  r.webPort = Le(p, 26, 2);
  r.channels = std::uint8_t(p[28]);
  r.name = Text(p, 30, 32);
  NETWORK_MODIFY_INFO n;
  // inet_addr already returns network order, as the record wants it; text it cannot parse becomes
  // INADDR_NONE.
  n.ip = ::inet_addr(r.ip.toUtf8().constData());
  n.webPort = r.webPort;
  n.dataPort = r.dataPort;
  PutText(n.name, sizeof n.name, r.name);
  // The declared size may exceed what arrived. A 90-byte packet that declares 108 still yields its
  // MAC and DHCP byte, while mask, gateway and DNS lie beyond the end and become 0.
  if (size > kPacketMacThreshold) {
    for (int i = 0; i < 6; ++i)
      r.mac[size_t(i)] = n.mac[i] = std::uint8_t(Le(p, 80 + i, 1));
    n.dhcp = std::uint8_t(Le(p, 88, 1));
    n.mask = Raw(p, 96);
    n.gateway = Raw(p, 100);
    n.dns = Raw(p, 104);
  }
  *record = r;
  *net = n;
  return true;
}

bool ParseOnvifAnswer(const QByteArray& scopes, const QByteArray& xaddrs,
                      ONVIF_FOUND_ENTRY* entry) {
  if (scopes.isEmpty() || xaddrs.isEmpty())
    return false;
  const QString addresses = QString::fromUtf8(xaddrs.left(kMaxOnvifText)).trimmed();
  // A camera may announce several addresses separated by spaces; the first is used, and empty
  // parts are skipped.
  const QString service = addresses.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
  // The length is compared in UTF-8 bytes and must leave room for the NUL: 259 bytes fit the
  // 260-byte field, 260 are refused. PutText would otherwise cut the address silently.
  if (service.isEmpty() || service.toUtf8().size() >= qsizetype(sizeof entry->serviceAddress))
    return false;
  const QString scopeText = QString::fromUtf8(scopes.left(kMaxOnvifText));
  QString name = ScopeValue(scopeText, kNameScope);
  if (name.isEmpty())
    name = ScopeValue(scopeText, kHardwareScope);
  // Only the service address and the name are filled in; the IP and the ports of the network
  // record stay 0 here.
  ONVIF_FOUND_ENTRY e;
  PutText(e.serviceAddress, sizeof e.serviceAddress, service);
  PutText(e.net.name, sizeof e.net.name, name);
  *entry = e;
  return true;
}

void OnvifServiceHostPort(const QString& serviceAddress, QString* host, int* port) {
  constexpr int kDefaultPort = 80;
  *port = kDefaultPort;
  host->clear();
  const qsizetype slashes = serviceAddress.indexOf(QLatin1Char('/'));
  if (slashes < 0 || slashes + 2 > serviceAddress.size())
    return;
  const qsizetype from = slashes + 2;
  const qsizetype end = serviceAddress.indexOf(QLatin1Char('/'), from);
  // A slash has to close the host part; without one the host stays empty and the port 80.
  if (end < 0)
    return;
  QString h = serviceAddress.mid(from, end - from);
  if (const qsizetype colon = h.indexOf(QLatin1Char(':')); colon >= 0) {
    bool ok = false;
    const int p = h.mid(colon + 1).toInt(&ok);
    // A port such as 0, 70000 or "abc" leaves the default of 80, and the host is still cut at the
    // colon.
    if (ok && p > 0 && p <= 65535)
      *port = p;
    h = h.left(colon);
  }
  *host = h;
}

QList<SearchDeviceInfo> ParseA5Records(const QByteArray& bytes) {
  QList<SearchDeviceInfo> out;
  // The integer division drops an incomplete last record: 400 bytes hold two records of 156, and
  // the remaining 88 bytes are ignored.
  const int count = std::min<int>(int(bytes.size() / kA5Size), kA5MaxRecords);
  for (int i = 0; i < count; ++i) {
    const QByteArray b = bytes.mid(qsizetype(i) * kA5Size, kA5Size);
    SearchDeviceInfo r;
    r.kind = kSearchKindA5;
    r.ip = Text(b, 0, 16);
    r.dataPort = Le(b, 16, 4);
    r.webPort = 80;
    r.channels = std::uint8_t(b[20]);
    // This engine sends the MAC as text, but the MAC column prints this kind from its bytes, so it
    // is converted here.
    r.mac = ParseMacText(Text(b, 56, 40));
    r.name = Text(b, 96, 16);
    if (r.name.startsWith(QLatin1String("IPC")))
      continue;
    if (r.name.startsWith(QLatin1String("ZL_"))) {
      char name[16];
      const QString rest = r.name.mid(3);
      // The shortened name passes through a 16-byte buffer; if the conversion fails the record
      // stays in the list with an empty name.
      r.name = WideToCodePage(name, reinterpret_cast<const char16_t*>(rest.utf16()), sizeof name, 0)
                   ? QString::fromUtf8(name)
                   : QString();
    }
    out << r;
  }
  return out;
}

QList<SearchDeviceInfo> ParseA6Records(const QByteArray& bytes) {
  QList<SearchDeviceInfo> out;
  const int count = std::min<int>(int(bytes.size() / kA6Size), kA6MaxRecords);
  for (int i = 0; i < count; ++i) {
    const QByteArray b = bytes.mid(qsizetype(i) * kA6Size, kA6Size);
    const std::uint32_t port = Le(b, 80, 4);
    // The address is only tested for zero here, so its byte order does not matter.
    if (port == 0 || Raw(b, 64) == 0)
      continue;
    SearchDeviceInfo r;
    r.kind = kSearchKindA6;
    r.name = Text(b, 0, 32);
    r.ip = QString::asprintf("%d.%d.%d.%d", std::uint8_t(b[64]), std::uint8_t(b[65]),
                             std::uint8_t(b[66]), std::uint8_t(b[67]));
    r.macText = Text(b, 109, 32);
    // The record has a single port, which serves as both the data and the web port.
    r.webPort = r.dataPort = port;
    r.channels = 1;
    out << r;
  }
  return out;
}

SearchDeviceInfo ParseIpcInfo(const IPC_SEARCH_INFO& info) {
  SearchDeviceInfo r;
  r.kind = kSearchKindA3;
  r.macText = FieldText(info.mac, 32);
  r.ip = FieldText(info.ip, sizeof info.ip);
  r.dataPort = info.dataPort;
  r.webPort = info.httpPort;
  // The name is fixed, so rows of this kind differ by their address and MAC.
  r.name = QStringLiteral("A3");
  r.channels = 1;
  return r;
}
