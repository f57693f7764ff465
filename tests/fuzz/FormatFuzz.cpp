// Arbitrary format texts with a fixed set of arguments must never crash the formatter.
#include "platform/Format.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString format = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  FormatText(format, 42, -7, 3.5, "text", u"wide", QString("q"), 0xFFFFFFFFu);
  FormatText(format);
  return 0;
}
