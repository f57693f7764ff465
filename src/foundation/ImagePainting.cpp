/*
 * Draws images through a caller's QPainter, stretched or not, and loads them from disk. The loader
 * and DrawBitmapToDC report failure by FALSE, while PaintImage just draws nothing.
 */
#include "foundation/ImagePainting.h"

#include "foundation/DebugTrace.h"
#include "platform/Folders.h"

void PaintImage(QPainter* painter, const QRect& rc, const QImage* image, BOOL stretch) {
  if (!painter || !image || image->isNull())
    return;
  if (stretch) {
    painter->drawImage(rc, *image, image->rect());
    return;
  }
  // A non-null image is at least 1 wide, so the loop below advances. A width of 100 with an image
  // of 40 draws at 0, 40 and 80, the last copy reaching 20 past the edge.
  const int step = image->width();
  for (int x = rc.left(); rc.width() > 0 && x <= rc.right(); x += step)
    painter->drawImage(QRect(x, rc.top(), step, rc.height()), *image, image->rect());
}

BOOL LoadExeFolderBitmap(QImage* bitmap, const char* name) {
  if (!bitmap || !name)
    return FALSE;
  const QString path = Folders::FindFile(QString::fromUtf8(name));
  // Loaded into a local image first, so a failure leaves the caller's bitmap as it was.
  QImage loaded(path);
  if (loaded.isNull()) {
    DebugTrace(u"读取%s错误! \n", path);
    return FALSE;
  }
  *bitmap = loaded;
  return TRUE;
}

BOOL DrawBitmapToDC(const QRect* rc, const QImage* bitmap, QPainter* painter, BOOL stretch) {
  if (!bitmap || bitmap->isNull())
    return FALSE;
  // An inactive painter has no device to draw on, so it is refused like a null one.
  if (!painter || !painter->isActive()) {
    DebugTrace(u"Can't CreateCompatibleDC.\n");
    return FALSE;
  }
  const QRect target = rc ? *rc : bitmap->rect();
  if (stretch)
    painter->drawImage(target, *bitmap, bitmap->rect());
  else
    painter->drawImage(target.topLeft(), *bitmap, QRect(QPoint(0, 0), target.size()));
  return TRUE;
}
