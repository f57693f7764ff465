/*
 * Paints the vertical bar from back to front, with the thumb last so that it lies over the rest.
 * The base class supplies the thumb position and handles the mouse.
 */
#include "widgets_aux/SkinVerticalScrollbar.h"

#include "widgets/MyMemDC.h"
#include "widgets_aux/NumberedResources.h"

#include <QPainter>

CSkinVerticalScrollbar::CSkinVerticalScrollbar(QWidget* parent)
    : CSkinScrollbar(Qt::Vertical, parent), cap_(LoadImageResource(ResourceKind::Bitmap, 254)),
      up_(LoadImageResource(ResourceKind::Bitmap, 245)),
      channel_(LoadImageResource(ResourceKind::Bitmap, 139)),
      down_(LoadImageResource(ResourceKind::Bitmap, 138)),
      thumbImage_(LoadImageResource(ResourceKind::Bitmap, 140)) {}

void CSkinVerticalScrollbar::paintEvent(QPaintEvent*) {
  QPainter screen(this);
  CMyMemDC dc(&screen);
  const int h = height();
  dc->fillRect(rect(), QColor(74, 82, 107));
  // The channel runs to the bar's bottom and is partly covered later: at h = 212 it fills 37 to
  // 211, the down arrow starts at 175 and the bottom cap at 201.
  if (!channel_.isNull())
    dc->drawImage(QRect(0, 37, 12, h - 37), channel_);
  dc->drawImage(QPoint(0, 0), cap_);
  dc->drawImage(QPoint(0, 11), up_);
  dc->drawImage(QPoint(0, h - 37), down_);
  if (!cap_.isNull())
    dc->drawImage(QPoint(1, h - 11), cap_.mirrored(false, true), QRect(1, 0, 11, 11));
  if (HasScrollRange())
    dc->drawImage(QPoint(0, ThumbPosition()), thumbImage_);
}
