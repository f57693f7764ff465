/*
 * Turns a value into seven segment flags and the flags into filled polygons, and builds a digit
 * widget on top. LcdSegments reads the glyph table, LcdSegmentPolygon gives each segment's shape,
 * and DrawLcdDigit joins the two for whatever painter it is given. The widget keeps a value within
 * a range, and its paint event also posts messages to the parent, so these depend on the widget
 * being painted.
 */
#include "widgets/LcdDigit.h"

#include "widgets/ColorRef.h"
#include "widgets/ControlWindow.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <array>

namespace {

// a b c d e f g as the glyph table names them, per value.
constexpr std::array<const char*, 16> kGlyphs = {
    "abcdef", "bc",     "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc",
    "abcdefg", "abcdfg", "abcefg", "cdefg", "deg",  "bcdeg", "adefg",  "aefg"};

// Flag index of a glyph letter: top, bottom, middle, upper left, lower left, upper right,
// lower right.
int FlagOf(char segment) {
  switch (segment) {
  case 'a': return 0;
  case 'd': return 1;
  case 'g': return 2;
  case 'f': return 3;
  case 'e': return 4;
  case 'b': return 5;
  case 'c': return 6;
  }
  // The glyph table must keep to the letters a to g, since LcdSegments shifts by this result and a
  // negative shift is undefined.
  return -1;
}

} // namespace

unsigned LcdSegments(int value) {
  if (value < 0 || value > 15)
    return 0;
  unsigned flags = 0;
  // The value 1 has the glyph "bc", which sets bits 5 and 6 and gives 0x60.
  for (const char* s = kGlyphs[size_t(value)]; *s; ++s)
    flags |= 1u << FlagOf(*s);
  return flags;
}

QPolygon LcdSegmentPolygon(int segment, int l, int t, int r, int b, int f, int u) {
  // The middle row is rounded down the screen when the height is odd: 0 to 21 gives 11, and 0 to
  // 20 gives 10.
  const int m = t + (b - t) / 2 + (b - t) % 2;
  switch (segment) {
  // The outer segments are bevelled by f at each end. With l 0, r 20, t 0 and f 3 the top runs
  // from (0, 0) and (20, 0) in to (17, 3) and (3, 3).
  case 0: return QPolygon({{l, t}, {r, t}, {r - f, t + f}, {l + f, t + f}});
  case 1: return QPolygon({{l + f, b - f}, {r - f, b - f}, {r, b}, {l, b}});
  case 2:
    return QPolygon({{l + 2, m - u}, {r - 2, m - u}, {r - u, m}, {r - 3, m + u + 1},
                     {l + 2, m + u + 1}, {l + u, m}});
  // The side segments start u pixels away from the corner, which leaves a slanted gap to the top
  // or bottom one.
  case 3: return QPolygon({{l, t + u}, {l, m}, {l + f, m - f}, {l + f, t + u + f}});
  case 4: return QPolygon({{l, m}, {l, b - u}, {l + f, b - u - f}, {l + f, m + f}});
  case 5: return QPolygon({{r - f, t + u + f}, {r - f, m - f}, {r, m}, {r, t + u}});
  case 6: return QPolygon({{r - f, m + f}, {r - f, b - u - f}, {r, b - u}, {r, m}});
  }
  return {};
}

void DrawLcdDigit(QPainter* painter, int l, int t, int r, int b, int value, int thickness,
                  int half, QColor lit, QColor unlit) {
  const unsigned flags = LcdSegments(value);
  painter->save();
  // Without a pen the polygons have no outline that would fill the gaps between them.
  painter->setPen(Qt::NoPen);
  for (int segment = 0; segment < 7; ++segment) {
    painter->setBrush((flags >> segment) & 1u ? lit : unlit);
    painter->drawPolygon(LcdSegmentPolygon(segment, l, t, r, b, thickness, half));
  }
  painter->restore();
}

CLcdDigit::CLcdDigit(QWidget* parent) : QWidget(parent) {}

void CLcdDigit::SetRange(int minimum, int maximum) {
  m_minimum = minimum;
  m_maximum = maximum;
  // std::clamp needs an upper bound no smaller than the lower one, so a reversed range such as 5
  // to 2 makes the value 5.
  m_value = std::clamp(m_value, minimum, std::max(minimum, maximum));
  update();
}

void CLcdDigit::SetLitColour(COLORREF colour) {
  m_lit = colour;
  update();
}

void CLcdDigit::SetUnlitColour(COLORREF colour) {
  m_unlit = colour;
  update();
}

void CLcdDigit::paintEvent(QPaintEvent*) {
  const WPARAM id = WPARAM(GetDlgCtrlID(this));
  if (m_firstPaint) {
    m_firstPaint = FALSE;
    if (m_thickness == 0)
      m_thickness = width() / 4;
    // Reports the first paint whatever the value is. The check after drawing compares with a last
    // shown value of 0, so a digit that starts at 1 posts this message twice and one that starts
    // at 0 posts it once.
    PostToParent(this, WM_LCD7_SHOWN, id, 0);
  }
  if (m_value < m_minimum) {
    m_value = m_maximum;
    PostToParent(this, WM_LCD7_WRAPPED_DOWN, id, 0);
  } else if (m_value > m_maximum) {
    m_value = m_minimum;
    PostToParent(this, WM_LCD7_WRAPPED_UP, id, 0);
  }
  QPainter painter(this);
  DrawLcdDigit(&painter, 0, 0, width(), height(), m_value, m_thickness, m_half,
               ColorRefToQColor(m_lit), ColorRefToQColor(m_unlit));
  if (m_value != m_lastShown)
    PostToParent(this, WM_LCD7_SHOWN, id, 0);
  m_lastShown = m_value;
}
