#pragma once
// The off-screen surface the menu draws a disabled item on: the drawing is copied to the target
// rectangle when the object ends; a printing target is drawn on directly.

#include "widgets/MyMemDC.h"

class CBitmapMenuMemDC : public CMyMemDC {
public:
  CBitmapMenuMemDC(QPainter* target, const QRect& rect) : CMyMemDC(target, &rect) {}
};
