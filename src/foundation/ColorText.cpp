/*
 * Translates between "#rrggbb" texts and COLORREF values, whose bytes lie the other way round,
 * tracing each result, and orders two colours byte by byte.
 */
#include "foundation/ColorText.h"

#include "foundation/DebugTrace.h"

namespace {
int hexDigit(QChar c) {
  if (c >= '0' && c <= '9')
    return c.unicode() - '0';
  if (c >= 'a' && c <= 'f')
    return c.unicode() - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c.unicode() - 'A' + 10;
  return -1;
}
} // namespace

COLORREF ColorFromText(const QString& text) {
  // The first character is dropped without a look at what it is; an empty text passes this test
  // and ends as 0.
  if (text.size() - 1 > 6)
    return 0;
  // "#rrggbb" read with its pairs reversed is the value 0xbbggrr.
  const QString hex = text.mid(1);
  QString reversed;
  // Takes pairs from the end: "#ff8000" becomes "0080ff", so red lands in the lowest byte. With an
  // odd count the first digit stands alone.
  for (qsizetype end = hex.size(); end > 0; end -= 2)
    reversed += hex.mid(qMax<qsizetype>(end - 2, 0), qMin<qsizetype>(2, end));
  COLORREF color = 0;
  for (const QChar c : reversed) {
    const int digit = hexDigit(c);
    if (digit < 0)
      break; // read like "%x": up to the first character that is no hexadecimal digit
    color = color << 4 | COLORREF(digit);
  }
  DebugTrace(u"color %x \n", color);
  return color;
}

QString ColorToText(COLORREF color) {
  const QString text =
      FormatText(u"#%02x%02x%02x", GetRValue(color), GetGValue(color), GetBValue(color));
  DebugTrace(u"color %s \n", text);
  return text;
}

// The lowest byte weighs most: 0x000002 against 0xFF0001 gives 1. The top byte is ignored.
int CompareThreeBytes(DWORD a, DWORD b) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const DWORD x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    if (x != y)
      return x < y ? -1 : 1;
  }
  return 0;
}
