#pragma once
// Line icons of the skin, drawn in one colour on a 24 x 24 design grid scaled into a box.

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// False for a name it does not know (the caller reports it; the skin must not ship a blank face).
bool DrawGlyph(QPainter& p, const QString& name, const QRectF& box, const QColor& color);
