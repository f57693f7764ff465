// A recording file is outside input (a disk, a copy from elsewhere): any bytes read back to the
// first damage, without reading past the file.
#include "adapters/RecordFile.h"

#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QTemporaryFile* file = [] {
    auto* f = new QTemporaryFile;
    f->open();
    return f;
  }();
  file->resize(0);
  file->seek(0);
  file->write(reinterpret_cast<const char*>(data), qint64(size));
  file->flush();
  RecordFileReader reader;
  QString error;
  if (!reader.Open(file->fileName(), &error))
    return 0;
  QByteArray frame;
  bool key = false;
  for (int frames = 0; frames < 10000 && reader.Next(&frame, &key, &error); ++frames) {
  }
  return 0;
}
