#pragma once
// A seven-segment digit: the glyphs of 0..15 and their drawing, shared by the LCD clock, and a
// digit control of its own with a value range that tells its parent when it wraps or shows a new
// value.

#include "platform/WinTypes.h"

#include <QColor>
#include <QRect>
#include <QWidget>

class QPainter;

inline constexpr UINT WM_LCD7_WRAPPED_UP = 1025;
inline constexpr UINT WM_LCD7_WRAPPED_DOWN = 1026;
inline constexpr UINT WM_LCD7_SHOWN = 1027;

// Segment flags in the order top, bottom, middle, upper left, lower left, upper right, lower
// right; bit n is flag n. Values outside 0..15 light nothing.
unsigned LcdSegments(int value);

// The seven segments of a digit in the rectangle l, t, r, b: lit ones in lit, the others in
// unlit. thickness is the outer segments', half the middle's half thickness.
void DrawLcdDigit(QPainter* painter, int l, int t, int r, int b, int value, int thickness,
                  int half, QColor lit, QColor unlit);
// The polygon of segment n (order as LcdSegments) for the rectangle l, t, r, b.
QPolygon LcdSegmentPolygon(int segment, int l, int t, int r, int b, int thickness, int half);

class CLcdDigit : public QWidget {
public:
  explicit CLcdDigit(QWidget* parent = nullptr);

  void SetRange(int minimum, int maximum);
  void SetLitColour(COLORREF colour);
  void SetUnlitColour(COLORREF colour);
  int Value() const { return m_value; }
  int Thickness() const { return m_thickness; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  int m_half = 1;
  int m_thickness = 3;
  int m_value = 0;
  int m_lastShown = 0;
  int m_minimum = 0;
  int m_maximum = 9;
  BOOL m_firstPaint = TRUE;
  COLORREF m_lit = 0;
  COLORREF m_unlit = 0x646464;
};
