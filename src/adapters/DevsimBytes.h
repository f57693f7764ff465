#pragma once
// Bounded little-endian reading and writing of the simulated-device protocol's fields.
//
// ByteReader never reads past its end: the first read that does not fit, or a length above the
// caller's limit, marks the reader failed, and every later read then yields zero or empty. So a
// decoder reads all its fields and checks ok() once.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>

namespace devsim {

class ByteWriter {
public:
  void u8(std::uint8_t v) { out_.append(char(v)); }
  void u16(std::uint16_t v);
  void u32(std::uint32_t v);
  void u64(std::uint64_t v);
  void i32(std::int32_t v) { u32(std::uint32_t(v)); }
  // A text: 16-bit byte count, then UTF-8 bytes.
  void text(const QString& v);
  // A byte block: 32-bit byte count, then the bytes.
  void blob(const QByteArray& v);
  void raw(const QByteArray& v) { out_.append(v); }
  const QByteArray& bytes() const { return out_; }

private:
  QByteArray out_;
};

class ByteReader {
public:
  ByteReader(const char* data, qsizetype size) : data_(data), size_(size) {}
  // Reads the bytes in place: they must outlive the reader.
  explicit ByteReader(const QByteArray& bytes) : ByteReader(bytes.constData(), bytes.size()) {}
  explicit ByteReader(QByteArray&&) = delete;

  std::uint8_t u8();
  std::uint16_t u16();
  std::uint32_t u32();
  std::uint64_t u64();
  std::int32_t i32() { return std::int32_t(u32()); }
  // Fails when the declared length exceeds maxBytes or what is left.
  QString text(int maxBytes);
  QByteArray blob(qsizetype maxBytes);
  QByteArray raw(qsizetype count);

  bool ok() const { return ok_; }
  void fail() { ok_ = false; }
  qsizetype remaining() const { return ok_ ? size_ - pos_ : 0; }

private:
  const char* take(qsizetype count);

  const char* data_;
  qsizetype size_;
  qsizetype pos_ = 0;
  bool ok_ = true;
};

// Hands a decoded message to out when every read fitted; otherwise names what was malformed.
template <class T>
bool FinishDecode(const ByteReader& r, T* out, T&& value, const char* what, QString* error) {
  if (!r.ok()) {
    if (error)
      *error = QStringLiteral("malformed %1").arg(QLatin1String(what));
    return false;
  }
  *out = std::move(value);
  return true;
}

} // namespace devsim
