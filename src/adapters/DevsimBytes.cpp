/*
 * Writes and reads integers low byte first, wide ones built from narrow ones, and texts and blocks
 * behind a byte count. Reads end in take, the one place that checks bounds and moves the position;
 * after a failure it returns null, which the callers turn into zero or empty.
 */
#include "adapters/DevsimBytes.h"

namespace devsim {

void ByteWriter::u16(std::uint16_t v) {
  u8(std::uint8_t(v));
  u8(std::uint8_t(v >> 8));
}

void ByteWriter::u32(std::uint32_t v) {
  u16(std::uint16_t(v));
  u16(std::uint16_t(v >> 16));
}

void ByteWriter::u64(std::uint64_t v) {
  u32(std::uint32_t(v));
  u32(std::uint32_t(v >> 32));
}

void ByteWriter::text(const QString& v) {
  QByteArray utf8 = v.toUtf8();
  if (utf8.size() > 0xFFFF)
    utf8.truncate(0xFFFF);
  u16(std::uint16_t(utf8.size()));
  out_.append(utf8);
}

void ByteWriter::blob(const QByteArray& v) {
  u32(std::uint32_t(v.size()));
  out_.append(v);
}

const char* ByteReader::take(qsizetype count) {
  // Compared with the bytes left, since adding count to pos_ could overflow.
  if (!ok_ || count < 0 || count > size_ - pos_) {
    ok_ = false;
    return nullptr;
  }
  const char* p = data_ + pos_;
  pos_ += count;
  return p;
}

std::uint8_t ByteReader::u8() {
  const char* p = take(1);
  return p ? std::uint8_t(p[0]) : 0;
}

std::uint16_t ByteReader::u16() {
  const char* p = take(2);
  if (!p)
    return 0;
  return std::uint16_t(std::uint8_t(p[0]) | std::uint8_t(p[1]) << 8);
}

std::uint32_t ByteReader::u32() {
  const char* p = take(4);
  if (!p)
    return 0;
  std::uint32_t v = 0;
  // From the highest byte down: 78 56 34 12 gives 0x12345678.
  for (int i = 3; i >= 0; --i)
    v = v << 8 | std::uint8_t(p[i]);
  return v;
}

std::uint64_t ByteReader::u64() {
  // Two statements, because the low half must be read first.
  const std::uint64_t low = u32();
  const std::uint64_t high = u32();
  return high << 32 | low;
}

QString ByteReader::text(int maxBytes) {
  const std::uint16_t length = u16();
  if (length > maxBytes)
    fail();
  const char* p = take(length);
  return p ? QString::fromUtf8(p, length) : QString();
}

QByteArray ByteReader::blob(qsizetype maxBytes) {
  const std::uint32_t length = u32();
  if (qsizetype(length) > maxBytes)
    fail();
  return raw(qsizetype(length));
}

QByteArray ByteReader::raw(qsizetype count) {
  const char* p = take(count);
  return p ? QByteArray(p, count) : QByteArray();
}

} // namespace devsim
