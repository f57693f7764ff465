// Arbitrary script files must split into statements without crashing or reading past the text.
#include "shell/LocalDatabase.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString text = DecodeSqlScript(file);
  qsizetype total = 0;
  for (const QString& statement : SplitSqlScript(text))
    total += statement.size();
  if (total > text.size())
    __builtin_trap();
  return 0;
}
