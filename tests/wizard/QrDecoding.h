#pragma once
// The real decoder as the oracle of the QR code encoder: a symbol drawn as a picture is read back
// by zbar, with its raw bytes (no character-set guess) where zbar offers that.

#include "wizard/QrEncoder.h"

#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

#include <zbar.h>

// The symbol as a white picture with a quiet zone of `quiet` modules, `scale` pixels a module.
inline QImage RenderSymbol(const TQrEncoder& qr, int scale = 4, int quiet = 4) {
  const int side = (qr.SymbolSize() + 2 * quiet) * scale;
  QImage image(side, side, QImage::Format_Grayscale8);
  image.fill(255);
  QPainter painter(&image);
  for (int x = 0; x < qr.SymbolSize(); ++x)
    for (int y = 0; y < qr.SymbolSize(); ++y)
      if (qr.Module(x, y))
        painter.fillRect((x + quiet) * scale, (y + quiet) * scale, scale, scale, Qt::black);
  return image;
}

// The texts of every QR code zbar finds in the picture.
inline std::vector<std::string> DecodeQr(const QImage& picture) {
  using namespace zbar;
  const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
  std::vector<unsigned char> pixels;
  pixels.reserve(size_t(grey.width()) * size_t(grey.height()));
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* line = grey.constScanLine(y);
    pixels.insert(pixels.end(), line, line + grey.width());
  }
  zbar_image_scanner_t* scanner = zbar_image_scanner_create();
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
  zbar_image_t* image = zbar_image_create();
  zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image, unsigned(grey.width()), unsigned(grey.height()));
  zbar_image_set_data(image, pixels.data(), pixels.size(), nullptr);
  std::vector<std::string> texts;
  if (zbar_scan_image(scanner, image) > 0)
    for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s))
      texts.emplace_back(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s));
  zbar_image_destroy(image);
  zbar_image_scanner_destroy(scanner);
  return texts;
}

// What zbar reads from a freshly encoded symbol; empty when encoding failed or nothing was read.
inline std::string EncodeAndDecode(TQrEncoder& qr, int level, int version, bool extend, int mask,
                                   const std::string& text, int scale = 3) {
  if (!qr.Encode(level, version, extend, mask, text.c_str()))
    return {};
  const std::vector<std::string> texts = DecodeQr(RenderSymbol(qr, scale));
  return texts.size() == 1 ? texts.front() : std::string();
}
