#pragma once
// The mouse over a preview window's picture: the edge zones that steer the camera while the left
// button is held on them.

#include <QByteArray>
#include <QPoint>
#include <QSize>

#include <array>
#include <optional>

inline constexpr int kZoneNone = -1, kZoneTop = 0, kZoneBottom = 1, kZoneLeft = 2, kZoneRight = 3;

// The zone of a point in client coordinates; the left edge is tested before the bottom one, so a
// corner belongs to the side.
int PreviewHoverZone(QPoint point, QSize client, bool titleStrip);
// The PTZ command of a zone: 1 up, 2 down, 3 left, 4 right; 0 for none.
int PreviewZoneCommand(int zone);

// The sector (0..8, row by row) of a point in the picture below the title strip, cut into 3 x 3
// equal sectors of (width - 1) / 3 by (height - titleHeight - 1) / 3; -1 outside them.
int PreviewSector(QPoint point, QSize client, int titleHeight);

// The digital zoom: the part of the picture (picture pixels) a level 0..11 shows.
struct ZOOM_RECT {
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  bool operator==(const ZOOM_RECT&) const = default;
};
inline constexpr int kZoomLevelsByButton = 9, kZoomLevelsByWheel = 11;

// Level 0 is the whole picture (PW x PH); level L a rectangle of PW - PW*L/12 by PH - L*PH/12
// around the point under the mouse (client point over client size, mapped into the current
// rectangle), moved back inside the picture where it would leave it.
ZOOM_RECT DigitalZoomRect(int level, QSize picture, const ZOOM_RECT& current, QPoint mouse,
                          QSize client);

// A zoom rectangle in the pixels of a picture whose whole is `from`, carried over to one whose
// whole is `to` (the other stream of the same camera): the same part of the scene. The whole of
// `to` when either size is unknown.
ZOOM_RECT ScaleZoomRect(const ZOOM_RECT& current, const ZOOM_RECT& from, const ZOOM_RECT& to);

// Dragging a zoomed picture by (dx, dy) client pixels: the rectangle moves the other way by the
// drag scaled to picture pixels, and stays inside the picture with its size kept.
ZOOM_RECT PanZoomRect(const ZOOM_RECT& current, QPoint drag, QSize client, QSize picture);

// The camera's area zoom: a rubber band from start to end (client points of the video surface of
// the given size) as the five values of the request, left, top, right, bottom scaled to 0..255 and
// 1 for a drag downwards; none for a band of 7 pixels or less either way. Points outside the
// picture count at its edge.
using AREA_ZOOM = std::array<int, 5>;
std::optional<AREA_ZOOM> AreaZoomValues(QPoint start, QPoint end, QSize surface);
QByteArray AreaZoomPath(const AREA_ZOOM& values);

// The frames a restore level 0..6 asks the device to hold back; -1 for any other level.
int RestoreFrames(int level);
