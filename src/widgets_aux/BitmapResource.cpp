/*
 * Loads numbered bitmaps from the skin folder, reading the file on each call.
 */
#include "widgets_aux/BitmapResource.h"

#include "widgets/SkinLayout.h"

QString BitmapResourcePath(unsigned id) {
  return Skin::Folder() + QStringLiteral("bitmap/%1.bmp").arg(id);
}

QImage LoadBitmapResource(unsigned id) { return QImage(BitmapResourcePath(id)); }
