// What a LAN host answers a search with is outside input: whatever the bytes, the wizard's record
// parsers read only what they were given, keep every text inside its field and terminated, and
// make rows no longer than the result list shows.
#include "devadmin/SearchRecordParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition) {
  if (!condition)
    std::abort();
}

void CheckRow(const SearchDeviceInfo& record) {
  const QStringList texts = SearchRowTexts(record, 1);
  Check(texts.size() == 8 && texts[3].size() <= 63 && texts[4].size() <= 29);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  SearchDeviceInfo record;
  NETWORK_MODIFY_INFO net;
  if (ParseSearchPacket(bytes, &record, &net, nullptr)) {
    Check(std::memchr(net.name, 0, sizeof net.name) != nullptr);
    CheckRow(record);
  }
  // An ONVIF answer: scopes, NUL, addresses.
  const qsizetype nul = bytes.indexOf('\0');
  ONVIF_FOUND_ENTRY entry;
  if (ParseOnvifAnswer(bytes.left(nul < 0 ? bytes.size() : nul),
                       nul < 0 ? QByteArray() : bytes.mid(nul + 1), &entry)) {
    Check(std::memchr(entry.serviceAddress, 0, sizeof entry.serviceAddress) != nullptr);
    Check(std::memchr(entry.net.name, 0, sizeof entry.net.name) != nullptr);
    QString host;
    int port = 0;
    OnvifServiceHostPort(QString::fromUtf8(entry.serviceAddress), &host, &port);
    Check(port >= 1 && port <= 65535);
  }
  for (const SearchDeviceInfo& r : ParseA5Records(bytes))
    CheckRow(r);
  for (const SearchDeviceInfo& r : ParseA6Records(bytes))
    CheckRow(r);
  ParseMacText(QString::fromUtf8(bytes));
  return 0;
}
