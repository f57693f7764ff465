// Arbitrary statement texts must translate without crashing; text in quotes never changes.
#include "platform/SqlText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  TranslateJetSql(sql);
  const QString quoted = "select " + SqlQuote(sql);
  if (TranslateJetSql(quoted) != quoted)
    __builtin_trap();
  return 0;
}
