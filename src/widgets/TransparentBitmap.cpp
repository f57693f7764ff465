#include "widgets/TransparentBitmap.h"

#include <QPainter>

namespace {
constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;
constexpr QRgb kKeep = 0xFFFFFFFFu;
constexpr QRgb kClear = 0x00000000u;
} // namespace

QImage MakeTransparencyMask(QImage* image, COLORREF colour, int x, int y) {
  if (!image || image->isNull())
    return {};
  *image = image->convertToFormat(kFormat);
  QRgb key = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
  if (colour == kColorFromPixel)
    key = image->valid(x, y) ? image->pixel(x, y) : image->pixel(0, 0);
  QImage mask(image->size(), kFormat);
  for (int row = 0; row < image->height(); ++row) {
    auto* pixels = reinterpret_cast<QRgb*>(image->scanLine(row));
    auto* bits = reinterpret_cast<QRgb*>(mask.scanLine(row));
    for (int col = 0; col < image->width(); ++col) {
      const bool transparent = (pixels[col] | 0xFF000000u) == (key | 0xFF000000u);
      bits[col] = transparent ? kKeep : kClear;
      if (transparent)
        pixels[col] = kClear;
    }
  }
  return mask;
}

void DrawMasked(QPainter* painter, QPoint dest, const QImage& image, const QImage* mask,
                const QRect& source) {
  if (!painter || image.isNull() || source.isEmpty())
    return;
  const QPainter::CompositionMode previous = painter->compositionMode();
  if (mask && !mask->isNull()) {
    painter->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter->drawImage(dest, *mask, source);
    painter->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
  } else {
    painter->setCompositionMode(QPainter::CompositionMode_Source);
  }
  painter->drawImage(dest, image, source);
  painter->setCompositionMode(previous);
}

QImage WithTransparentColor(const QImage& image, QRgb colour) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = colour | 0xFF000000u;
  for (int row = 0; row < out.height(); ++row) {
    auto* pixels = reinterpret_cast<QRgb*>(out.scanLine(row));
    for (int col = 0; col < out.width(); ++col)
      if ((pixels[col] | 0xFF000000u) == key)
        pixels[col] = 0;
  }
  return out;
}
