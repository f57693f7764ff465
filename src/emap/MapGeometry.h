#pragma once
// The geometry of the map view: the zoom levels, where the picture lies in the client area,
// where a pin stands at a level, and the way back from a client point to picture pixels.
//
// Pin positions are kept in picture pixels at level 5 (100 %); everything shown is derived from
// them. The levels have no 30, 40 or 50 %: level 3 already shows 60 %.

#include <QPoint>
#include <QRect>
#include <QSize>

inline constexpr int kMapZoomMin = 1;
inline constexpr int kMapZoomMax = 10;
inline constexpr int kMapZoomReal = 5;
inline constexpr int kMapZoomAuto = 3;

// The scale of a level in per cent: level x 10 up to level 2, level x 20 above.
int MapZoomPercent(int level);
double MapZoomScale(int level);
// The picture's size shown at a level (integer arithmetic, truncated).
QSize MapDisplayedSize(QSize picture, int level);
// The picture rectangle in the client area: centred, or at 0 on an axis where it does not fit.
QRect LayoutMapImage(QSize client, QSize displayed);
// The client position of a pin's top-left corner at a level: its picture position scaled
// (truncated) plus the picture's top-left.
QPoint MapPinClientPos(QPoint pinXY, int level, QPoint pictureTopLeft);
// The picture pixel (at 100 %) under a client point, with the view scrolled by scroll.
QPoint MapClientToImage(QPoint client, QPoint scroll, QSize clientSize, const QRect& picture,
                        int level);
// The part of the client area that shows picture.
QRect MapVisibleImageRect(QSize clientSize, const QRect& picture);
// The level after a wheel step: exactly +120 raises, exactly -120 lowers, within 1..10; any other
// delta leaves it.
int MapWheelZoom(int level, int delta);
// The scroll position after a pan step by delta: each axis within 0 and the part of the picture
// that lies outside the client area (0 when it fits).
QPoint MapPanScroll(QPoint scroll, QPoint delta, QSize clientSize, QSize displayed);
// Whether a pin dragged to rect stays on the visible picture (frameWidth: one frame of its icon).
bool MapPinDragAccepted(const QRect& rect, const QRect& visible, int frameWidth);
// The size of a pin window for an icon strip of three frames: at least 192 wide, the label 12
// high under the icon.
QSize MapPinWindowSize(QSize strip);
