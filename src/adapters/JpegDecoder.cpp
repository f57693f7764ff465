#include "adapters/JpegDecoder.h"

#include "adapters/FrameBufferPool.h"

#include <turbojpeg.h>

#include <algorithm>
#include <array>

namespace {

constexpr std::array<int, 4> kDivisors = {8, 4, 2, 1};

unsigned char* Bytes(const QByteArray& jpeg) {
  // The decompressor only reads its source; its interface is not const.
  return reinterpret_cast<unsigned char*>(const_cast<char*>(jpeg.constData()));
}

} // namespace

QSize JpegScaledSize(QSize picture, int divisor) {
  divisor = std::clamp(divisor, 1, 8);
  return {(picture.width() + divisor - 1) / divisor, (picture.height() + divisor - 1) / divisor};
}

int JpegScaleDivisor(QSize picture, QSize shown) {
  if (shown.isEmpty() || picture.isEmpty())
    return 1;
  for (int divisor : kDivisors) {
    const QSize scaled = JpegScaledSize(picture, divisor);
    if (scaled.width() >= shown.width() && scaled.height() >= shown.height())
      return divisor;
  }
  return 1;
}

JpegDecoder::JpegDecoder() : handle_(tjInitDecompress()) {}

JpegDecoder::~JpegDecoder() {
  if (handle_)
    tjDestroy(handle_);
}

bool JpegDecoder::ReadSize(const QByteArray& jpeg, QSize* size) {
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (!handle_ || jpeg.isEmpty() ||
      tjDecompressHeader3(handle_, Bytes(jpeg), static_cast<unsigned long>(jpeg.size()), &width,
                          &height, &subsampling, &colorspace) != 0)
    return false;
  *size = QSize(width, height);
  return width > 0 && height > 0 && qint64(width) * height <= kMaxPixels;
}

bool JpegDecoder::Run(const QByteArray& jpeg, QSize scaled, uchar* pixels, int bytesPerLine) {
  // The decompressor picks the scale whose picture fits the size asked for. A picture cut short
  // still decodes (grey below the cut); only errors fail.
  return tjDecompress2(handle_, Bytes(jpeg), static_cast<unsigned long>(jpeg.size()), pixels,
                       scaled.width(), bytesPerLine, scaled.height(), TJPF_BGRX, 0) == 0 ||
         tjGetErrorCode(handle_) == TJERR_WARNING;
}

QImage JpegDecoder::DecodeInPlace(const QByteArray& jpeg, QSize size, int divisor) {
  const QSize scaled = JpegScaledSize(size, divisor);
  if (scaled.isEmpty() || qint64(scaled.width()) * scaled.height() > kMaxPixels)
    return {};
  const int bytesPerLine = scaled.width() * 4;
  const size_t bytes = size_t(bytesPerLine) * size_t(scaled.height());
  if (scratch_.size() < bytes)
    scratch_.resize(bytes);
  if (!Run(jpeg, scaled, scratch_.data(), bytesPerLine))
    return {};
  return QImage(scratch_.data(), scaled.width(), scaled.height(), bytesPerLine,
                QImage::Format_RGB32);
}

QImage JpegDecoder::Decode(const QByteArray& jpeg, int divisor, FrameBufferPool& pool) {
  QSize size;
  return ReadSize(jpeg, &size) ? Decode(jpeg, size, divisor, pool) : QImage();
}

QImage JpegDecoder::Decode(const QByteArray& jpeg, QSize size, int divisor, FrameBufferPool& pool) {
  QImage image = pool.Acquire(JpegScaledSize(size, divisor));
  if (image.isNull() || !Run(jpeg, image.size(), image.bits(), int(image.bytesPerLine())))
    return {};
  return image;
}
