#pragma once
// Colour texts "#rrggbb" (red, green, blue as two lower-case hexadecimal digits each) against
// COLORREF values (red in the lowest byte), as map pins store their text colour.

#include "platform/WinTypes.h"

#include <QString>

// 0 for a text of more than seven characters.
COLORREF ColorFromText(const QString& text);
QString ColorToText(COLORREF color);
// Compares the lowest, then the second, then the third byte: -1, 0 or 1.
int CompareThreeBytes(DWORD a, DWORD b);
