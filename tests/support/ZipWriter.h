#pragma once
// A zip archive written entry by entry as given: names and attributes unchecked, so that a test
// can make the hostile archives an import must refuse.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <vector>

struct ZipEntry {
  QByteArray name;
  QByteArray data;
  unsigned mode = 0100600; // unix type and permissions
};

// Writes the entries as they are, names and attributes unchecked.
inline void WriteZip(const QString& path, const std::vector<ZipEntry>& entries) {
  zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
  ASSERT_TRUE(zip);
  for (const ZipEntry& e : entries) {
    zip_fileinfo info{};
    info.external_fa = uLong(e.mode) << 16;
    ASSERT_EQ(zipOpenNewFileInZip4_64(zip, e.name.constData(), &info, nullptr, 0, nullptr, 0,
                                      nullptr, Z_DEFLATED, 9, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                      Z_DEFAULT_STRATEGY, nullptr, 0, 3u << 8, 0, 1),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, e.data.constData(), unsigned(e.data.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}
