// Arbitrary bytes as an INI file: reading never fails, and what is written reads back the same.
#include "foundation/IniText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IniText ini = IniText::Parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  const QStringList sections = ini.SectionNames();
  for (const QString& section : sections)
    for (const QString& key : ini.KeyNames(section))
      ini.Value(section, key);
  const QByteArray once = ini.Bytes();
  if (IniText::Parse(once).Bytes() != once)
    std::abort();
  ini.SetValue(sections.isEmpty() ? "S" : sections.first(), "K", "v");
  if (IniText::Parse(ini.Bytes()).Value(sections.isEmpty() ? "S" : sections.first(), "K") != "v")
    std::abort();
  if (!sections.isEmpty())
    ini.DeleteSection(sections.last());
  return 0;
}
