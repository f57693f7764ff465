// Folder and file names on a recording disk are outside input: the record search's name rules
// take any text.
#include "events/SearchFileRules.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  std::string_view prefix;
  RecordFileMatches(name, 0, &prefix);
  const QString folder = QString::fromUtf8(name.data(), qsizetype(name.size()));
  const qsizetype half = folder.size() / 2;
  for (int mode = 0; mode < 3; ++mode)
    DeviceFolderMatches(folder.left(half), mode, folder.mid(half), mode == 1);
  QDate date;
  ReadFolderDate(folder, &date);
  return 0;
}
