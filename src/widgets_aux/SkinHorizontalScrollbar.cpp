/*
 * Paints the horizontal bar from back to front: background, channel, arrows, thumb. The base class
 * supplies the thumb position, the scroll range and the mouse handling.
 */
#include "widgets_aux/SkinHorizontalScrollbar.h"

#include "widgets/MyMemDC.h"
#include "widgets_aux/NumberedResources.h"

#include <QPainter>

CSkinHorizontalScrollbar::CSkinHorizontalScrollbar(QWidget* parent)
    : CSkinScrollbar(Qt::Horizontal, parent), left_(LoadImageResource(ResourceKind::Bitmap, 130)),
      right_(LoadImageResource(ResourceKind::Bitmap, 131)),
      channel_(LoadImageResource(ResourceKind::Bitmap, 134)),
      thumbImage_(LoadImageResource(ResourceKind::Bitmap, 135)) {}

void CSkinHorizontalScrollbar::paintEvent(QPaintEvent*) {
  QPainter screen(this);
  CMyMemDC dc(&screen);
  const int w = width();
  dc->fillRect(rect(), QColor(76, 85, 118));
  // The channel is stretched as far as the bar's right edge, so the right arrow has to be drawn
  // after it.
  if (!channel_.isNull())
    dc->drawImage(QRect(kArrowLength, 0, w - kArrowLength, 12), channel_);
  dc->drawImage(QPoint(0, 0), left_);
  dc->drawImage(QPoint(w - kArrowLength, 0), right_);
  if (HasScrollRange())
    dc->drawImage(QPoint(ThumbPosition(), 0), thumbImage_);
}
