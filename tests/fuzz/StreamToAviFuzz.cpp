// A device stream is outside input: the converter takes any bytes, fed in pieces of any size,
// without reading or writing past its buffer, and closes a file.
#include "events/StreamToAviConverter.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QTemporaryDir* dir = new QTemporaryDir;
  if (size < 2)
    return 0;
  // The first byte picks the header variant and the piece size.
  const int variant = data[0] & 3;
  const std::size_t piece = std::size_t(data[0] >> 2) * 97 + 1;
  StreamToAviConverter converter(dir->filePath("fuzz.avi"), variant);
  for (std::size_t at = 1; at < size; at += piece)
    converter.Feed(int(std::min(piece, size - at)), data + at);
  converter.Close();
  return 0;
}
