#pragma once
// Bitmaps drawn through a transparent colour.
//
// A transparency mask is the image's size, white where the image has the transparent colour and
// cleared elsewhere; making it clears those pixels of the image. A masked draw then combines the
// mask into the target with AND and the image with OR, so the target shows wherever the mask is
// white. The target must be a 32-bit image (the raster operations work on its pixels).

#include "platform/WinTypes.h"

#include <QImage>
#include <QPoint>
#include <QRect>

class QPainter;

// Passed as the colour: take the colour of the image's pixel at (x, y).
inline constexpr COLORREF kColorFromPixel = 0xFF000000u;

// The mask of image for colour (or the pixel at x, y); clears the image's transparent pixels.
QImage MakeTransparencyMask(QImage* image, COLORREF colour, int x = 0, int y = 0);

// Copies source of image to dest; through mask when one is given.
void DrawMasked(QPainter* painter, QPoint dest, const QImage& image, const QImage* mask,
                const QRect& source);

// A copy of image in which every pixel of the colour is fully transparent.
QImage WithTransparentColor(const QImage& image, QRgb colour);
