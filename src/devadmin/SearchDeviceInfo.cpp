/*
 * Turns search records into the texts of a result row and reads the narrow fields and MAC texts
 * that the record parsers meet. The functions keep no state, and input they do not know gives an
 * empty label, a default or a zero instead of an error.
 */
#include "devadmin/SearchDeviceInfo.h"

#include <cstring>

namespace {

constexpr int kListedIpChars = 29;
constexpr int kListedNameChars = 63;

// The position in the digit string is the value; a character that is not found gives -1, which
// becomes 0.
int HexValue(QChar c) {
  const int v = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
  return v < 0 ? 0 : v;
}

} // namespace

QString SearchKindLabel(int kind) {
  switch (kind) {
  case kSearchKindDvs: return QStringLiteral("DVS");
  case kSearchKindIpCamera: return QStringLiteral("IPCAMERA");
  case kSearchKindDecoder: return QStringLiteral("DECODER");
  case kSearchKindVezidivu: return QStringLiteral("VEZIDIVU");
  case kSearchKindDvr: return QStringLiteral("DVR");
  case kSearchKindA5: return QStringLiteral("A5");
  case kSearchKindOnvif: return QStringLiteral("ONVIF");
  case kSearchKindA3: return QStringLiteral("A3");
  case kSearchKindA6: return QStringLiteral("A6");
  default: return {};
  }
}

bool PassesKindFilter(int filter, int kind) { return filter == 0 || filter == kind; }

QString SearchMacText(const SearchDeviceInfo& r) {
  // These two kinds fill macText and leave the byte array at zero, so formatting the bytes would
  // show only zeros.
  if (r.kind == kSearchKindA3 || r.kind == kSearchKindA6)
    return r.macText;
  return QString::asprintf("%02X:%02X:%02X:%02X:%02X:%02X", r.mac[0], r.mac[1], r.mac[2], r.mac[3],
                           r.mac[4], r.mac[5]);
}

QStringList SearchRowTexts(const SearchDeviceInfo& r, int rowNumber) {
  return {QString::number(rowNumber),    SearchKindLabel(r.kind),   QString(),
          r.name.left(kListedNameChars), r.ip.left(kListedIpChars), QString::number(r.webPort),
          QString::number(r.dataPort),   SearchMacText(r)};
}

QString AddedDeviceTypeLabel(int nType) {
  switch (nType) {
  case 16: return QStringLiteral("A2");
  case 18: return QStringLiteral("A3");
  case 256: return QStringLiteral("A4");
  case 20: return QStringLiteral("A5");
  case 22: return QStringLiteral("A6");
  default: return QStringLiteral("A1");
  }
}

MacBytes ParseMacText(const QString& text) {
  MacBytes out{};
  size_t written = 0;
  // A colon is skipped only where a byte would begin. "AA:1b" gives AA 1B, while "A:1b" gives A0
  // 1B, because the colon is taken as the low digit and counts as 0.
  for (qsizetype i = 0; i < text.size() && written < out.size(); ++i) {
    if (text[i] == QLatin1Char(':'))
      continue;
    const int high = HexValue(text[i]);
    const int low = i + 1 < text.size() ? HexValue(text[++i]) : 0;
    out[written++] = std::uint8_t(high << 4 | low);
  }
  return out;
}

QString FieldText(const char* field, std::size_t width) {
  // A field filled to its last byte has no NUL, so the search stops at width and the whole field
  // is then the text.
  const void* nul = std::memchr(field, 0, width);
  const std::size_t length = nul ? std::size_t(static_cast<const char*>(nul) - field) : width;
  return QString::fromUtf8(field, qsizetype(length));
}
