#pragma once
// Bitmaps drawn through a transparent colour.
//
// A transparency mask is the image's size, white where the image has the transparent colour and
// cleared elsewhere; making it clears those pixels of the image. A masked draw then combines the
// mask into the target with AND and the image with OR, so the target shows wherever the mask is
// white. Targets are ARGB32_Premultiplied images, so a transparent target stays transparent there.

#include "platform/WinTypes.h"

#include <QImage>
#include <QPoint>
#include <QRect>

// Passed as the colour: take the colour of the image's pixel at (x, y).
inline constexpr COLORREF kColorFromPixel = 0xFF000000u;

// The mask of image for colour (or the pixel at x, y); clears the image's transparent pixels.
QImage MakeTransparencyMask(QImage* image, COLORREF colour, int x = 0, int y = 0);

// Copies source of image (and of the mask) to dest of target; through the mask when one is given.
void DrawMasked(QImage* target, QPoint dest, const QImage& image, const QImage* mask,
                const QRect& source);

// A copy of image in which every pixel of the colour is fully transparent.
QImage WithTransparentColor(const QImage& image, QRgb colour);
