#pragma once
// A vertical gradient painted in bands from the bottom edge upward.

#include "platform/WinTypes.h"

#include <QRect>

class QPainter;

// The colour of a band at offset d of a gradient h rows high (channel by channel, truncated).
COLORREF GradientBandColour(COLORREF start, COLORREF end, int d, int h);
// Fills rect from start (bottom) to end (top) in bands of h / 128 rows, at least one.
void FillVerticalGradient(QPainter* painter, const QRect& rect, COLORREF start, COLORREF end);
