/*
 * Compares, parses and pings IPv4 addresses for the wizard; mind that the parser's number and the
 * ping's argument differ in byte order.
 */
#include "wizard/WizardAddresses.h"

#include "foundation/Ping.h"

#include <arpa/inet.h>

namespace {

constexpr int kPingWaitMs = 3000;

// The first three parts of an address, each with the "." that ends it.
QString SubnetPrefix(const QString& address) {
  qsizetype end = 0;
  for (int part = 0; part < 3 && end < address.size(); ++part) {
    const qsizetype dot = address.indexOf(QLatin1Char('.'), end);
    end = dot < 0 ? address.size() : dot + 1;
  }
  return address.left(end);
}

} // namespace

BOOL IsInLocalSubnet(const QString& ip, const QStringList& localAddresses) {
  // Text that does not parse as IPv4 skips the loopback test and is still compared by prefix.
  in_addr parsed{};
  if (::inet_pton(AF_INET, ip.toLatin1().constData(), &parsed) == 1 &&
      (ntohl(parsed.s_addr) >> 24) == 127)
    return TRUE;
  const QString prefix = SubnetPrefix(ip);
  for (const QString& local : localAddresses)
    if (SubnetPrefix(local) == prefix)
      return TRUE;
  return FALSE;
}

std::uint32_t ParseIPv4Text(const QString& text) {
  const QStringList parts = text.split(QLatin1Char('.'));
  std::uint32_t value = 0;
  // "1.2" gives 0x01020000, a part of 300 becomes 44, and a part that is no number becomes 0.
  for (int i = 0; i < 4; ++i)
    value = value << 8 | (i < parts.size() ? std::uint32_t(parts[i].toUInt()) & 0xFF : 0);
  return value;
}

BOOL PingHost(std::uint32_t address) {
  in_addr a{};
  // Stored unchanged, so a value from ParseIPv4Text, which is in host order, needs htonl first.
  a.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  if (!::inet_ntop(AF_INET, &a, text, sizeof text))
    return FALSE;
  return IcmpPing(text, kPingWaitMs);
}
