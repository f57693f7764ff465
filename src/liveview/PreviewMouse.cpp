/*
 * Does the arithmetic behind the mouse actions on a preview picture: steering zones, digital zoom,
 * area zoom and sectors. The functions are pure and keep no state, so the caller holds the current
 * zoom rectangle and passes it in again with each step.
 */
#include "liveview/PreviewMouse.h"

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <iterator>

// For a client of 400 x 300 the left band is x 6 to 34, the right one x 356 to 384 and the bottom
// one y 251 to 274. The top band comes last and lies lower when a title strip covers the upper
// edge.
int PreviewHoverZone(QPoint p, QSize client, bool titleStrip) {
  const int x = p.x(), y = p.y(), w = client.width(), h = client.height();
  if (x >= 6 && x <= 34 && y < h - 25)
    return kZoneLeft;
  if (x > w - 45 && x < w - 15 && y > 18 && y < h - 25)
    return kZoneRight;
  if (y > h - 50 && y < h - 25)
    return kZoneBottom;
  if (titleStrip ? (y >= 17 && y <= 54) : (y >= 6 && y <= 34))
    return kZoneTop;
  return kZoneNone;
}

int PreviewZoneCommand(int zone) {
  switch (zone) {
  case kZoneTop: return 1;
  case kZoneBottom: return 2;
  case kZoneLeft: return 3;
  case kZoneRight: return 4;
  default: return 0;
  }
}

ZOOM_RECT DigitalZoomRect(int level, QSize picture, const ZOOM_RECT& current, QPoint mouse,
                          QSize client) {
  const int pw = picture.width(), ph = picture.height();
  if (level <= 0 || client.width() <= 0 || client.height() <= 0)
    return {0, double(pw), 0, double(ph)};
  // For a picture of 1920 x 1080, level 6 gives 960 x 540.
  const int w = pw - pw * level / 12;
  const int h = ph - level * ph / 12;
  // The mouse is mapped through the current rectangle, not the whole picture, so zooming further
  // keeps to the part on view.
  const double cx = current.x1 + (current.x2 - current.x1) * mouse.x() / client.width();
  const double cy = current.y1 + (current.y2 - current.y1) * mouse.y() / client.height();
  ZOOM_RECT r{cx - w / 2, cx + w / 2, cy - h / 2, cy + h / 2};
  // Each shift keeps the size: 960 wide around x 0 would be -480 to 480 and becomes 0 to 960.
  if (r.x1 < 0)
    r = {0, double(w), r.y1, r.y2};
  if (r.y1 < 0)
    r = {r.x1, r.x2, 0, double(h)};
  if (r.x2 > pw)
    r = {double(pw - w), double(pw), r.y1, r.y2};
  if (r.y2 > ph)
    r = {r.x1, r.x2, double(ph - h), double(ph)};
  return r;
}

ZOOM_RECT ScaleZoomRect(const ZOOM_RECT& current, const ZOOM_RECT& from, const ZOOM_RECT& to) {
  const double fw = from.x2 - from.x1, fh = from.y2 - from.y1;
  if (fw <= 0 || fh <= 0 || to.x2 <= to.x1 || to.y2 <= to.y1)
    return to;
  // From 1920 wide to 640 wide the factor is 1/3, so 480 to 960 becomes 160 to 320.
  const double sx = (to.x2 - to.x1) / fw, sy = (to.y2 - to.y1) / fh;
  return {to.x1 + (current.x1 - from.x1) * sx, to.x1 + (current.x2 - from.x1) * sx,
          to.y1 + (current.y1 - from.y1) * sy, to.y1 + (current.y2 - from.y1) * sy};
}

ZOOM_RECT PanZoomRect(const ZOOM_RECT& current, QPoint drag, QSize client, QSize picture) {
  if (client.width() <= 0 || client.height() <= 0)
    return current;
  const double w = current.x2 - current.x1, h = current.y2 - current.y1;
  // With 960 picture pixels shown across 480 client pixels, a drag of 10 moves the rectangle by
  // 20.
  const double dx = drag.x() * w / client.width(), dy = drag.y() * h / client.height();
  const double pw = picture.width(), ph = picture.height();
  // The inner max keeps the upper bound at 0 or more when the rectangle is larger than the
  // picture; std::clamp needs ordered bounds.
  const double x1 = std::clamp(current.x1 - dx, 0.0, std::max(0.0, pw - w));
  const double y1 = std::clamp(current.y1 - dy, 0.0, std::max(0.0, ph - h));
  return {x1, x1 + w, y1, y1 + h};
}

std::optional<AREA_ZOOM> AreaZoomValues(QPoint start, QPoint end, QSize surface) {
  if (surface.width() <= 0 || surface.height() <= 0)
    return std::nullopt;
  const int w = surface.width(), h = surface.height();
  // A drag that leaves the picture (over the title strip, say) ends at its edge.
  const auto inside = [w, h](QPoint p) {
    return QPoint(std::clamp(p.x(), 0, w), std::clamp(p.y(), 0, h));
  };
  start = inside(start);
  end = inside(end);
  if (std::abs(start.x() - end.x()) <= 7 || std::abs(start.y() - end.y()) <= 7)
    return std::nullopt;
  const int left = std::min(start.x(), end.x()), right = std::max(start.x(), end.x());
  const int top = std::min(start.y(), end.y()), bottom = std::max(start.y(), end.y());
  // On a surface of 510 x 255, a drag from (100, 50) to (300, 150) gives 50, 50, 150, 150 and 1.
  return AREA_ZOOM{left * 255 / w, top * 255 / h, right * 255 / w, bottom * 255 / h,
                   end.y() > start.y() ? 1 : 0};
}

QByteArray AreaZoomPath(const AREA_ZOOM& v) {
  return QString::asprintf("/vb.htm?areazoomcontrol=%d,%d,%d,%d,%d", v[0], v[1], v[2], v[3], v[4])
      .toLatin1();
}

int RestoreFrames(int level) {
  constexpr int kFrames[] = {0, 5, 15, 20, 25, 30, 35};
  return level >= 0 && level < int(std::size(kFrames)) ? kFrames[level] : -1;
}

int PreviewSector(QPoint point, QSize client, int titleHeight) {
  const int width = (client.width() - 1) / 3;
  const int height = (client.height() - titleHeight - 1) / 3;
  const int x = point.x();
  const int y = point.y() - titleHeight;
  // Pixels left over by the division by 3 belong to no sector. Negative coordinates must be caught
  // here, as integer division would round -1 up into sector row or column 0.
  if (width <= 0 || height <= 0 || x < 0 || y < 0 || x >= 3 * width || y >= 3 * height)
    return -1;
  // For a client of 301 x 231 with a title of 20, sectors are 100 x 70; the point (150, 100) lies
  // in row 1, column 1, which is sector 4.
  return (y / height) * 3 + x / width;
}
