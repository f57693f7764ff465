#include "adapters/JpegDecoder.h"

#include "adapters/FrameBufferPool.h"
#include "adapters/FrameFit.h"

#include <turbojpeg.h>

// jpeglib.h needs size_t and FILE declared first.
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <array>

namespace {

constexpr std::array<int, 4> kDivisors = {8, 4, 2, 1};

unsigned char* Bytes(const QByteArray& jpeg) {
  // The decompressor only reads its source; its interface is not const.
  return reinterpret_cast<unsigned char*>(const_cast<char*>(jpeg.constData()));
}

// Rows decoded per call: at least libjpeg's largest output group, few enough to stay in the
// first-level cache at a sub stream's width.
constexpr int kStripRows = 16;

} // namespace

// libjpeg's own interface, for decoding a few rows at a time. Its errors jump back into Fit
// (setjmp), which therefore holds nothing with a destructor.
struct JpegDecoder::Rows {
  struct Errors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
  };

  Rows() {
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr common) {
      std::longjmp(reinterpret_cast<Errors*>(common->err)->jump, 1);
    };
    errors.manager.output_message = [](j_common_ptr) {}; // a damaged frame is no news
    jpeg_create_decompress(&info);
  }
  ~Rows() { jpeg_destroy_decompress(&info); }
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;

  bool Fit(const QByteArray& jpeg, int divisor, QSize scaled, const NearestFit& fit, QImage& to);

  jpeg_decompress_struct info{};
  Errors errors{};
  std::vector<uchar> strip;
};

bool JpegDecoder::Rows::Fit(const QByteArray& jpeg, int divisor, QSize scaled,
                            const NearestFit& fit, QImage& to) {
  const int height = to.height();
  uchar* const target = to.bits();
  const qsizetype targetLine = to.bytesPerLine();
  const size_t stripLine = size_t(scaled.width()) * 4;
  if (strip.size() < stripLine * kStripRows)
    strip.resize(stripLine * kStripRows);
  JSAMPROW rows[kStripRows];
  for (int i = 0; i < kStripRows; ++i)
    rows[i] = strip.data() + size_t(i) * stripLine;
  if (setjmp(errors.jump)) {
    jpeg_abort_decompress(&info);
    return false;
  }
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()),
               static_cast<unsigned long>(jpeg.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_abort_decompress(&info);
    return false;
  }
  // What tjDecompress2 into TJPF_BGRX does, so that both give the same pixels.
  info.out_color_space = JCS_EXT_BGRX;
  info.scale_num = 1;
  info.scale_denom = unsigned(divisor);
  jpeg_start_decompress(&info);
  if (int(info.output_width) != scaled.width() || int(info.output_height) != scaled.height() ||
      info.output_components != 4) {
    jpeg_abort_decompress(&info);
    return false;
  }
  // A picture cut short still decodes (grey below the cut), as with tjDecompress2.
  int y = 0;
  while (y < height && info.output_scanline < info.output_height) {
    const int first = int(info.output_scanline);
    const int count = int(jpeg_read_scanlines(&info, rows, kStripRows));
    if (count <= 0)
      break;
    for (int row; y < height && (row = fit.SourceRow(y)) < first + count; ++y)
      fit.FitRow(reinterpret_cast<const quint32*>(rows[row - first]),
                 reinterpret_cast<quint32*>(target + y * targetLine));
  }
  // The rows below the last one shown are not needed.
  jpeg_abort_decompress(&info);
  return y == height;
}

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

JpegDecoder::JpegDecoder() : handle_(tjInitDecompress()), rows_(std::make_unique<Rows>()) {}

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

bool JpegDecoder::DecodeFitted(const QByteArray& jpeg, QSize size, int divisor, QRect part,
                               QImage& to) {
  const QSize scaled = JpegScaledSize(size, divisor);
  if (to.isNull() || to.depth() != 32 || part.isEmpty() || scaled.isEmpty() ||
      qint64(scaled.width()) * scaled.height() > kMaxPixels ||
      !QRect(QPoint(0, 0), scaled).contains(part))
    return false;
  return rows_->Fit(jpeg, divisor, scaled, NearestFit(part, to.size()), to);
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
