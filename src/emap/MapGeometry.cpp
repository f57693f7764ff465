/*
 * Converts between picture pixels, the picture scaled to a zoom level, and the view's client area.
 * MapDisplayedSize gives the scaled size, LayoutMapImage places it, and pin positions and drag
 * limits are worked out from the resulting rectangle. Nothing is stored here, so after a change of
 * level or client size the caller has to go through these steps again.
 */
#include "emap/MapGeometry.h"

#include <algorithm>

// Level 2 gives 20, level 3 gives 60, level 5 gives 100 and level 10 gives 200. The level must be
// at least 1, because MapClientToImage divides by the scale.
int MapZoomPercent(int level) { return level <= 2 ? level * 10 : level * 20; }

double MapZoomScale(int level) { return MapZoomPercent(level) / 100.0; }

QSize MapDisplayedSize(QSize picture, int level) {
  const int percent = MapZoomPercent(level);
  return QSize(picture.width() * percent / 100, picture.height() * percent / 100);
}

QRect LayoutMapImage(QSize client, QSize displayed) {
  const int left = std::max(0, (client.width() - displayed.width()) / 2);
  const int top = std::max(0, (client.height() - displayed.height()) / 2);
  return QRect(QPoint(left, top), displayed);
}

QPoint MapPinClientPos(QPoint pinXY, int level, QPoint pictureTopLeft) {
  const double s = MapZoomScale(level);
  return QPoint(int(pinXY.x() * s), int(pinXY.y() * s)) + pictureTopLeft;
}

QPoint MapClientToImage(QPoint client, QPoint scroll, QSize clientSize, const QRect& picture,
                        int level) {
  // On an axis where the picture overflows, the scroll position alone gives the offset; otherwise
  // the centring margin is taken off. At level 3, with the picture's left at 100 and no scroll,
  // client x 300 becomes 200 / 0.6, cut to 333.
  const int originX = picture.width() > clientSize.width() ? 0 : picture.left();
  const int originY = picture.height() > clientSize.height() ? 0 : picture.top();
  const double inverse = 1.0 / MapZoomScale(level);
  return QPoint(int((client.x() + scroll.x() - originX) * inverse),
                int((client.y() + scroll.y() - originY) * inverse));
}

QRect MapVisibleImageRect(QSize clientSize, const QRect& picture) {
  QRect visible = picture;
  if (picture.width() > clientSize.width()) {
    visible.setLeft(0);
    visible.setWidth(clientSize.width());
  }
  if (picture.height() > clientSize.height()) {
    visible.setTop(0);
    visible.setHeight(clientSize.height());
  }
  return visible;
}

int MapWheelZoom(int level, int delta) {
  if (delta == 120)
    return std::min(level + 1, kMapZoomMax);
  if (delta == -120)
    return std::max(level - 1, kMapZoomMin);
  return level;
}

QPoint MapPanScroll(QPoint scroll, QPoint delta, QSize clientSize, QSize displayed) {
  const auto axis = [](int position, int step, int client, int shown) {
    // With 1200 shown in 800 the range is 0 to 400, so 390 plus a step of 20 stops at 400. The
    // test also keeps std::clamp from getting an upper bound below its lower one.
    return shown > client ? std::clamp(position + step, 0, shown - client) : 0;
  };
  return QPoint(axis(scroll.x(), delta.x(), clientSize.width(), displayed.width()),
                axis(scroll.y(), delta.y(), clientSize.height(), displayed.height()));
}

// The right edge is tested for one icon frame, not the whole window, so a long label may hang over
// it. With the visible part from 0 to 800 and a frame of 32, left may reach 767. The bottom is
// tested with the full height.
bool MapPinDragAccepted(const QRect& rect, const QRect& visible, int frameWidth) {
  // Right and bottom as the platform counts them: one past the last pixel.
  const int right = visible.left() + visible.width();
  const int bottom = visible.top() + visible.height();
  return rect.left() >= visible.left() && rect.top() >= visible.top() &&
         rect.left() < right - frameWidth && rect.top() + rect.height() < bottom;
}

QSize MapPinWindowSize(QSize strip) {
  return QSize(std::max(strip.width() / 3, 192), strip.height() + 12);
}
