#pragma once
// Colour values of the system (0x00BBGGRR, red in the low byte) against Qt colours.

#include "platform/WinTypes.h"

#include <QColor>

inline QColor ColorRefToQColor(COLORREF c) {
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline COLORREF QColorToColorRef(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
