#pragma once
// Small painting helpers of the owner-drawn widgets.

#include "platform/WinTypes.h"
#include "widgets/ColorRef.h"

#include <QColor>
#include <QRect>

class QPainter;

// A frame one pixel wide: the top and left edges in one colour, the right and bottom edges in the
// other.
void Draw3dRect(QPainter* painter, const QRect& rect, const QColor& topLeft,
                const QColor& bottomRight);
// Fills the rectangle with a linear gradient from one colour to the other, left to right
// (horizontal) or top to bottom.
void FillGradient(QPainter* painter, const QRect& rect, const QColor& from, const QColor& to,
                  Qt::Orientation orientation);
