/*
 * Turns one colour of an image into transparency, either as a separate mask plus a cleared image,
 * or directly in the alpha channel of a copy. The two halves of the mask route depend on each
 * other: the first writes white or zero for each pixel, and the second uses those values as bit
 * patterns for AND and OR. The direct route needs no mask.
 */
#include "widgets/TransparentBitmap.h"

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
  // The pixel is read after the conversion, so the key has the same format as the pixels compared
  // below. A point outside the image falls back to the top left pixel.
  if (colour == kColorFromPixel)
    key = image->valid(x, y) ? image->pixel(x, y) : image->pixel(0, 0);
  QImage mask(image->size(), kFormat);
  for (int row = 0; row < image->height(); ++row) {
    auto* pixels = reinterpret_cast<QRgb*>(image->scanLine(row));
    auto* bits = reinterpret_cast<QRgb*>(mask.scanLine(row));
    for (int col = 0; col < image->width(); ++col) {
      // Alpha is forced to 255 on both sides, so red, green and blue alone decide.
      const bool transparent = (pixels[col] | 0xFF000000u) == (key | 0xFF000000u);
      bits[col] = transparent ? kKeep : kClear;
      if (transparent)
        pixels[col] = kClear;
    }
  }
  return mask;
}

void DrawMasked(QImage* target, QPoint dest, const QImage& image, const QImage* mask,
                const QRect& source) {
  if (!target || image.isNull() || target->format() != kFormat)
    return;
  const QImage pixels = image.convertToFormat(kFormat);
  const QImage bits = mask && !mask->isNull() ? mask->convertToFormat(kFormat) : QImage();
  const QRect from = source & pixels.rect();
  for (int y = from.top(); y <= from.bottom(); ++y) {
    // Offsets count from the unclipped source, so clipping does not shift the image: with
    // source.top() at -2 and dest.y() at 10, image row 0 lands on target row 12.
    const int ty = dest.y() + y - source.top();
    if (ty < 0 || ty >= target->height())
      continue;
    auto* out = reinterpret_cast<QRgb*>(target->scanLine(ty));
    const auto* in = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    const auto* keep =
        bits.valid(0, y) ? reinterpret_cast<const QRgb*>(bits.constScanLine(y)) : nullptr;
    for (int x = from.left(); x <= from.right(); ++x) {
      const int tx = dest.x() + x - source.left();
      if (tx < 0 || tx >= target->width())
        continue;
      // A zero mask pixel wipes the target first, which makes the OR a plain copy. Pixels beyond
      // the mask's edge count as zero too.
      if (bits.isNull())
        out[tx] = in[x];
      else
        out[tx] = (out[tx] & (keep && x < bits.width() ? keep[x] : kClear)) | in[x];
    }
  }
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
