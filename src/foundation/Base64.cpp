/*
 * Converts bytes to Base64 text and back, in one form over Qt byte arrays and one over buffers the
 * caller owns. The buffer overloads convert nothing themselves: they call the byte-array ones,
 * copy the result and end it with a NUL. Decoding looks characters up in a table built at compile
 * time from the encoder's alphabet, so both directions rest on one definition.
 */
#include "foundation/Base64.h"

#include <array>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kNotBase64 = 0xFF;

constexpr std::array<std::uint8_t, 256> decodeTable() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotBase64);
  for (int i = 0; i < 64; ++i)
    table[std::uint8_t(kAlphabet[i])] = std::uint8_t(i);
  return table;
}
constexpr auto kDecode = decodeTable();

} // namespace

QByteArray Base64Encode(QByteArrayView data) {
  QByteArray out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (qsizetype i = 0; i < data.size(); i += 3) {
    const qsizetype n = qMin<qsizetype>(3, data.size() - i);
    // Three bytes make 24 bits, cut from the top into four 6-bit indexes: "Man" is 0x4D616E,
    // indexes 19, 22, 5 and 46, so "TWFu". Missing bytes leave zero bits: "M" gives "TQ==".
    std::uint32_t group = std::uint32_t(std::uint8_t(data[i])) << 16;
    if (n > 1)
      group |= std::uint32_t(std::uint8_t(data[i + 1])) << 8;
    if (n > 2)
      group |= std::uint8_t(data[i + 2]);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += n > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    out += n > 2 ? kAlphabet[group & 63] : '=';
  }
  return out;
}

void Base64Encode(const char* data, int length, char* out) {
  if (!out)
    return;
  const QByteArray text =
      data && length > 0 ? Base64Encode(QByteArrayView(data, length)) : QByteArray();
  // The extra byte copies the NUL that ends the array's data, so null or empty input writes just a
  // NUL.
  std::memcpy(out, text.constData(), size_t(text.size()) + 1);
}

bool Base64Decode(QByteArrayView text, QByteArray* out) {
  QByteArray bytes;
  if (text.size() % 4 != 0) {
    if (out)
      out->clear();
    return false;
  }
  bytes.reserve(text.size() / 4 * 3);
  for (qsizetype i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // '=' may only fill the end of the last group: "xx==" or "xxx=".
    const int fill =
        last ? int(text[i + 3] == '=') + int(text[i + 3] == '=' && text[i + 2] == '=') : 0;
    std::uint32_t group = 0;
    bool ok = true;
    for (int k = 0; k < 4; ++k) {
      // Fill positions count as zero bits; a '=' anywhere else is looked up like other characters,
      // is not in the alphabet and fails the whole text.
      const std::uint8_t v = k < 4 - fill ? kDecode[std::uint8_t(text[i + k])] : 0;
      ok = ok && v != kNotBase64;
      group = group << 6 | (v & 63);
    }
    if (!ok) {
      if (out)
        out->clear();
      return false;
    }
    bytes += char(group >> 16);
    if (fill < 2)
      bytes += char(group >> 8);
    if (fill < 1)
      bytes += char(group);
  }
  if (out)
    *out = bytes;
  return true;
}

int Base64Decode(int length, char* out, const char* text) {
  if (!out)
    return -1;
  QByteArray bytes;
  if (length < 0 || (length > 0 && !text) ||
      !Base64Decode(QByteArrayView(text, length > 0 ? length : 0), &bytes)) {
    out[0] = 0;
    return -1;
  }
  std::memcpy(out, bytes.constData(), size_t(bytes.size()));
  out[bytes.size()] = 0;
  return int(bytes.size());
}
