#pragma once
// The picture helpers of the skin dialog: skin images loaded whole, crops of them for the
// controls, and window regions made from a bitmap's pixels.

#include "platform/WinTypes.h"

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <optional>

class QWidget;

// The four pictures of a skinned panel: its whole look in the normal, hover, pressed and disabled
// states, at the same coordinates. Each control shows the crops under its rectangle.
struct SkinStateImages {
  QImage main;
  QImage over;
  QImage down;
  QImage disabled;
};

// Reads the picture file (BMP, JPEG, GIF, PNG) into bitmap and its size into size. A file that
// cannot be read or decoded leaves an empty bitmap of size 0 x 0; the result says which.
BOOL LoadPictureBitmap(const QString& path, QImage* bitmap, QSize* size);
// The part of the image under the rectangle, at the rectangle's size; what lies outside the
// image stays empty (transparent).
QImage CropBitmap(const QImage& image, const QRect& rect);
// The region of every pixel that is not pure white (alpha ignored); none for an empty bitmap.
std::optional<QRegion> BitmapToRegion(const QImage& bitmap);
// The rectangle less every pixel of the colour of the bitmap's pixel (0, 0); TRUE when any
// pixel was removed.
BOOL RegionFromKeyColour(const QImage& bitmap, const QRect& rect, QRegion* region);
// Loads a bitmap file, replacing what bitmap held; FALSE (and bitmap unchanged) when it fails.
BOOL LoadBitmapFile(const QString& path, QImage* bitmap);
// The platform's open-file dialog for existing files, several allowed: the chosen file, the
// folder when several were chosen, or the empty text when cancelled. filter is a Qt name filter.
QString BrowseOpenFile(QWidget* owner, const QString& filter);
