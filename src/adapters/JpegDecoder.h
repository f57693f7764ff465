#pragma once
// Decodes JPEG pictures straight into the pixels that a window paints: 32-bit 0xffRRGGBB
// (QImage::Format_RGB32), with no conversion pass, at one of libjpeg's fast scales (1, 1/2, 1/4,
// 1/8; its other M/8 scales have no vectorised code and cost 2 to 4 full decodes), into a buffer
// of a FrameBufferPool or into the decoder's own. One decoder per thread.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

#include <memory>
#include <vector>

class FrameBufferPool;

// The divisor of a picture's size (1, 2, 4 or 8) for showing it at shown: the largest whose
// scaled picture still covers shown in both directions; 1 for an empty shown size.
int JpegScaleDivisor(QSize picture, QSize shown);
// The size libjpeg gives a picture decoded at 1/divisor (rounded up); divisor 1, 2, 4 or 8.
QSize JpegScaledSize(QSize picture, int divisor);

class JpegDecoder {
public:
  // Larger pictures are refused rather than allocated (as many pixels as Qt's image readers
  // allow by default).
  static constexpr qint64 kMaxPixels = 64 * 1024 * 1024;

  JpegDecoder();
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // The picture's size from its header; false when it is not a JPEG picture we decode.
  bool ReadSize(const QByteArray& jpeg, QSize* size);
  // The picture at 1/divisor of its size; a null image when it is malformed or too large.
  QImage Decode(const QByteArray& jpeg, int divisor, FrameBufferPool& pool);
  // The same for a picture whose size ReadSize gave (its header is not read twice).
  QImage Decode(const QByteArray& jpeg, QSize size, int divisor, FrameBufferPool& pool);
  // The part (in pixels at 1/divisor) of the picture fitted into the whole of to (32-bit pixels),
  // nearest pixel, as ScaleNearest does, a few rows at a time: each row is fitted while it is
  // still in the first-level cache, and no picture of the full size is written. False when the
  // picture is malformed or the part lies outside it.
  bool DecodeFitted(const QByteArray& jpeg, QSize size, int divisor, QRect part, QImage& to);

private:
  struct Rows;
  bool Run(const QByteArray& jpeg, QSize scaled, uchar* pixels, int bytesPerLine);

  void* handle_;
  std::unique_ptr<Rows> rows_;
};
