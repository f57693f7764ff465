#pragma once
// What the AVI tests make and read: JPEG frames of a size, and what ffprobe reads of a file.
#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>

inline QByteArray Jpeg(int width, int height, int n) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor::fromHsv(n * 17 % 360, 200, 200));
  QPainter(&image).drawText(10, 20, QString::number(n));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return bytes;
}

// A JPEG frame padded to the given size with application segments that decoders pass over.
inline QByteArray PaddedJpeg(int width, int height, int n, int bytes) {
  QByteArray jpeg = Jpeg(width, height, n);
  QByteArray pad;
  while (jpeg.size() + pad.size() < bytes) {
    const int body = std::min(65533, int(bytes - jpeg.size() - pad.size()) - 4);
    pad += QByteArray("\xFF\xEF", 2);
    pad += char((body + 2) >> 8);
    pad += char((body + 2) & 0xFF);
    pad += QByteArray(std::max(body, 0), 'p');
  }
  return jpeg.left(2) + pad + jpeg.mid(2);
}

inline QString Probe(const QString& file, const QString& entries) {
  QProcess probe;
  probe.start(QStandardPaths::findExecutable("ffprobe"),
              {"-v", "error", "-count_frames", "-show_entries", entries, "-of",
               "default=noprint_wrappers=1", file});
  probe.waitForFinished(60000);
  EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
  return QString::fromUtf8(probe.readAllStandardOutput());
}

inline QByteArray Read(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}
