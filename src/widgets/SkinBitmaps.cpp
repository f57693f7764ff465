/*
 * Loads and crops bitmaps and turns their pixel colours into regions. BitmapToRegion and
 * RegionFromKeyColour both scan through runRegion, which compares colours in an RGB32 copy and so
 * takes no account of alpha. The functions share no state; each reports failure through its
 * result.
 */
#include "widgets/SkinBitmaps.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>

#include <vector>

BOOL LoadPictureBitmap(const QString& path, QImage* bitmap, QSize* size) {
  *bitmap = QImage();
  *size = QSize(0, 0);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return FALSE;
  if (!bitmap->loadFromData(file.readAll()))
    return FALSE;
  *size = bitmap->size();
  return TRUE;
}

// The result has the size of rect even where rect reaches past the image; those parts stay
// transparent.
QImage CropBitmap(const QImage& image, const QRect& rect) {
  if (rect.isEmpty())
    return QImage();
  QImage crop(rect.size(), QImage::Format_ARGB32_Premultiplied);
  crop.fill(Qt::transparent);
  if (!image.isNull()) {
    QPainter painter(&crop);
    painter.drawImage(QPoint(0, 0), image, rect);
  }
  return crop;
}

namespace {

// The region of the pixels of rect (within the image) that match, one rectangle per run of them
// row by row from the top: already the banded order a region is made of.
template <typename Match> QRegion runRegion(const QImage& image, const QRect& rect, Match match) {
  const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
  const QRect inside = rect.intersected(pixels.rect());
  std::vector<QRect> runs;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    int x = inside.left();
    while (x <= inside.right()) {
      const int start = x;
      // Matches at x 0, 1 and 3 with a gap at 2 give two runs: start 0 with width 2, and start 3
      // with width 1.
      while (x <= inside.right() && match(row[x]))
        ++x;
      if (x > start)
        runs.emplace_back(start, y, x - start, 1);
      ++x; // past the pixel that ended the run
    }
  }
  QRegion region;
  if (!runs.empty())
    region.setRects(runs.data(), int(runs.size()));
  return region;
}

} // namespace

std::optional<QRegion> BitmapToRegion(const QImage& bitmap) {
  if (bitmap.isNull())
    return std::nullopt;
  // Every pixel that is not pure white belongs to the region; an all-white bitmap gives an empty
  // region, while a null one gives none.
  return runRegion(bitmap, bitmap.rect(), [](QRgb p) { return (p & 0xFFFFFF) != 0xFFFFFF; });
}

BOOL RegionFromKeyColour(const QImage& bitmap, const QRect& rect, QRegion* region) {
  *region = QRegion(rect);
  if (bitmap.isNull())
    return FALSE;
  // The key is the top-left pixel of the whole bitmap, not of rect. If no pixel within rect has
  // it, the region stays the full rect and the result is FALSE.
  const QRgb key = bitmap.convertToFormat(QImage::Format_RGB32).pixel(0, 0) & 0xFFFFFF;
  const QRegion keyed = runRegion(bitmap, rect, [key](QRgb p) { return (p & 0xFFFFFF) == key; });
  *region -= keyed;
  return keyed.isEmpty() ? FALSE : TRUE;
}

BOOL LoadBitmapFile(const QString& path, QImage* bitmap) {
  // Loading into a local leaves the caller's image untouched on failure, unlike LoadPictureBitmap,
  // which empties it first.
  QImage loaded;
  if (!loaded.load(path))
    return FALSE;
  *bitmap = loaded;
  return TRUE;
}

QString BrowseOpenFile(QWidget* owner, const QString& filter) {
  const QStringList chosen = QFileDialog::getOpenFileNames(owner, QString(), QString(), filter);
  if (chosen.isEmpty())
    return QString();
  if (chosen.size() == 1)
    return chosen.first();
  // Several files give only their folder: /skins/a.png and /skins/b.png give /skins.
  return QFileInfo(chosen.first()).absolutePath();
}
