#include "foundation/AviDuration.h"

#include <QFile>

#include <cstdint>

namespace {
constexpr qsizetype kHeadSize = 1024;
constexpr qsizetype kRateOffset = 24;   // from "vids": the rate of the stream header
constexpr qsizetype kLengthOffset = 32; // and its length in frames

std::uint32_t readLe32(QByteArrayView data, qsizetype at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | std::uint8_t(data[at + i]);
  return v;
}
} // namespace

BOOL GetAviDurationFromHead(QByteArrayView head, int* seconds) {
  head = head.first(qMin(head.size(), kHeadSize));
  const qsizetype at = head.indexOf(QByteArrayView("vids"));
  // Only a header whose fields lie inside what was read counts.
  if (at < 0 || at + kLengthOffset + 4 > head.size())
    return FALSE;
  std::uint32_t rate = readLe32(head, at + kRateOffset) / 1000000;
  if (rate == 0)
    rate = 25;
  const std::uint32_t length = readLe32(head, at + kLengthOffset) / rate;
  if (seconds)
    *seconds = int(qMin<std::uint32_t>(length, INT32_MAX));
  return length != 0 ? TRUE : FALSE;
}

BOOL GetAviDuration(const QString& path, int* seconds) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return FALSE;
  return GetAviDurationFromHead(file.read(kHeadSize), seconds);
}
