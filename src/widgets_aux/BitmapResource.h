#pragma once
// Bitmaps that the widgets ask for by resource number. They are part of the skin: resource n is
// the file "bitmap/<n>.bmp" of the skin folder.

#include <QImage>
#include <QString>

QString BitmapResourcePath(unsigned id);
// A null image when the resource is missing or unreadable.
QImage LoadBitmapResource(unsigned id);
