#include "widgets_aux/VerticalGradient.h"

#include "widgets/PaintHelpers.h"

#include <QPainter>

namespace {

int channel(int start, int end, int d, int h) {
  if (start > end)
    return (start - (start - end) * d / h) & 0xFF;
  return (start + (end - start) * d / h) & 0xFF;
}

} // namespace

COLORREF GradientBandColour(COLORREF start, COLORREF end, int d, int h) {
  return RGB(channel(GetRValue(start), GetRValue(end), d, h),
             channel(GetGValue(start), GetGValue(end), d, h),
             channel(GetBValue(start), GetBValue(end), d, h));
}

void FillVerticalGradient(QPainter* painter, const QRect& rect, COLORREF start, COLORREF end) {
  const int h = rect.height();
  if (h <= 0)
    return;
  const int band = std::max(1, h / 128);
  for (int r = h, d = 0; r > 0;) {
    r -= band;
    d += band;
    painter->fillRect(QRect(rect.left(), rect.top() + r, rect.width(), band).intersected(rect),
                      ColorRefToQColor(GradientBandColour(start, end, d, h)));
  }
}
