#pragma once
// Painting of skin images and bitmaps with a QPainter (the paint DC of a widget or an image).

#include "platform/WinTypes.h"

#include <QImage>
#include <QPainter>
#include <QRect>

// Stretched: the whole image into the rectangle. Tiled: copies of the image at its own width and
// the rectangle's height from the left edge rightwards until they cover the width; the last copy
// may reach past the right edge. Nothing for a null painter or image.
void PaintImage(QPainter* painter, const QRect& rc, const QImage* image, BOOL stretch);

// Loads the named file of the program folder (else of the resource folder) into bitmap.
BOOL LoadExeFolderBitmap(QImage* bitmap, const char* name);
// Copies the bitmap to rc (null: at the origin in its own size), stretched from the whole bitmap
// or unscaled from its top-left corner.
BOOL DrawBitmapToDC(const QRect* rc, const QImage* bitmap, QPainter* painter, BOOL stretch);
