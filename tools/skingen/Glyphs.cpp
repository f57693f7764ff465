/*
 * Draws named line icons with QPainter calls on a 24 x 24 grid whose y axis points down. A table
 * maps each name to a small drawing function; it is built once, on the first request, and kept for
 * later ones. DrawGlyph looks the name up, maps the grid onto the wanted box, sets one pen and no
 * brush, runs the function and restores the painter. The drawing functions rely on that setup:
 * they give coordinates in grid units and mostly take their colour from the current pen. Shapes
 * used by several icons, such as the bell, the plug and the magnifier, are helpers of their own.
 */
#include "Glyphs.h"

#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <functional>

namespace {

using Painter = std::function<void(QPainter&)>;

QPolygonF poly(std::initializer_list<QPointF> points) { return QPolygonF(QList<QPointF>(points)); }

// Draws an open V with its point at tip, looking along angleDeg; as y points down, 0 is right and
// 90 is down. The wings end len behind the tip and 0.7 len to each side. Tip (18, 12), angle 0 and
// len 3 give (15, 14.1), (18, 12), (15, 9.9).
void arrowHead(QPainter& p, QPointF tip, double angleDeg, double len = 4.0) {
  const double a = qDegreesToRadians(angleDeg);
  const QPointF back(tip.x() - len * std::cos(a), tip.y() - len * std::sin(a));
  const QPointF side(-std::sin(a) * len * 0.7, std::cos(a) * len * 0.7);
  p.drawPolyline(poly({back + side, tip, back - side}));
}

void camera(QPainter& p) {
  p.drawRoundedRect(QRectF(2.5, 7, 14, 10), 2, 2);
  p.drawPolygon(poly({{16.5, 10.5}, {21.5, 8}, {21.5, 16}, {16.5, 13.5}}));
}

void screen(QPainter& p, QRectF r) { p.drawRoundedRect(r, 1.5, 1.5); }

// The point "at" lies between head and shoulders, and s scales distances from it. With (12, 13)
// and s = 1 the head fills y 5 to 11 and the shoulders end at y 20.
void person(QPainter& p, QPointF at, double s) {
  p.drawEllipse(QRectF(at.x() - 3 * s, at.y() - 8 * s, 6 * s, 6 * s));
  QPainterPath body;
  body.moveTo(at.x() - 6 * s, at.y() + 7 * s);
  body.cubicTo(at.x() - 6 * s, at.y() - 1 * s, at.x() + 6 * s, at.y() - 1 * s, at.x() + 6 * s,
               at.y() + 7 * s);
  p.drawPath(body);
}

void bell(QPainter& p) {
  QPainterPath b;
  b.moveTo(5, 17);
  b.cubicTo(7, 15, 6.5, 11, 7, 9.5);
  b.cubicTo(8, 5, 16, 5, 17, 9.5);
  b.cubicTo(17.5, 11, 17, 15, 19, 17);
  b.closeSubpath();
  p.drawPath(b);
  // QPainter counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
  // Starting at 180 degrees and running for 180 gives the lower half of the circle, the clapper
  // under the bell.
  p.drawArc(QRectF(10, 16, 4, 4), 180 * 16, 180 * 16);
  p.drawLine(QPointF(12, 4), QPointF(12, 5.5));
}

void plug(QPainter& p) {
  p.drawRoundedRect(QRectF(7, 9, 10, 7), 2, 2);
  p.drawLine(QPointF(10, 5), QPointF(10, 9));
  p.drawLine(QPointF(14, 5), QPointF(14, 9));
  p.drawLine(QPointF(12, 16), QPointF(12, 20));
}

// The lens is centred on (9.5, 9.5) with radius 6. The zoom icons cross their strokes at that
// centre, so moving the lens means moving those too.
void magnifier(QPainter& p) {
  p.drawEllipse(QRectF(3.5, 3.5, 12, 12));
  p.drawLine(QPointF(14, 14), QPointF(20.5, 20.5));
}

// Ends at x = 12, which leaves the right half of the grid for the sound waves or the mute cross.
void speaker(QPainter& p) {
  p.drawPolygon(poly({{3, 9.5}, {7, 9.5}, {12, 5}, {12, 19}, {7, 14.5}, {3, 14.5}}));
}

void gear(QPainter& p) {
  QPainterPath path;
  const int teeth = 8;
  // Sixteen steps of 22.5 degrees alternate between the outer radius 9 and the inner 6.8. Each
  // step draws a flat 11.25 degrees to either side of its angle, so one flat ends at the angle
  // where the next begins and the tooth sides run straight outwards. Step 0 covers -11.25 to 11.25
  // degrees at 9, step 1 covers 11.25 to 33.75 at 6.8.
  for (int i = 0; i < teeth * 2; ++i) {
    const double a = M_PI * i / teeth;
    const double r = (i % 2 == 0) ? 9.0 : 6.8;
    const QPointF pt(12 + r * std::cos(a - M_PI / 16), 12 + r * std::sin(a - M_PI / 16));
    const QPointF pt2(12 + r * std::cos(a + M_PI / 16), 12 + r * std::sin(a + M_PI / 16));
    if (i == 0)
      path.moveTo(pt);
    else
      path.lineTo(pt);
    path.lineTo(pt2);
  }
  path.closeSubpath();
  p.drawPath(path);
  p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
}

// A grid layout: cols x rows cells with some spans {col, row, width, height} merged.
void layoutGrid(QPainter& p, int n, std::initializer_list<QRect> spans) {
  const QRectF area(3, 4, 18, 16);
  QList<QRect> cells(spans);
  // Marks the cells hidden under merged ones. The spans must lie inside the n x n grid, because
  // the marks are written without a range check. QRect's bottom and right are the last cell
  // inside, hence the <= in the loops.
  QList<QList<bool>> used(n, QList<bool>(n, false));
  for (const QRect& s : cells)
    for (int y = s.top(); y <= s.bottom(); ++y)
      for (int x = s.left(); x <= s.right(); ++x)
        used[y][x] = true;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (!used[y][x])
        cells.append(QRect(x, y, 1, 1));
  // The unmarked cells have joined the list as 1 x 1 rectangles, so big and small cells are drawn
  // alike. With n = 3 a cell is 6 wide and 5.33 high, and a 2 x 2 span becomes 12 by 10.67.
  const double cw = area.width() / n, ch = area.height() / n;
  QPen pen = p.pen();
  // Fine grids need a thinner line: with n = 8 a cell is only 2.25 units wide, and a 1.2 stroke
  // would fill more than half of it. The pen stays changed until DrawGlyph restores the painter.
  pen.setWidthF(n > 5 ? 0.8 : 1.2);
  p.setPen(pen);
  for (const QRect& c : cells)
    p.drawRect(
        QRectF(area.left() + c.x() * cw, area.top() + c.y() * ch, c.width() * cw, c.height() * ch));
}

// Builds the name table. A function that changes the brush or the transform for one part saves and
// restores the painter around it, so that strokes drawn afterwards are not affected.
QMap<QString, Painter> painters() {
  QMap<QString, Painter> g;
  g["connect"] = [](QPainter& p) {
    plug(p);
    // Runs from 200 to 340 degrees, through the bottom of the circle, so the arc curves under the
    // plug.
    p.drawArc(QRectF(2, 2, 20, 20), 200 * 16, 140 * 16);
  };
  g["disconnect"] = [](QPainter& p) {
    plug(p);
    p.drawLine(QPointF(4, 4), QPointF(20, 20));
  };
  g["disconnect_all"] = [](QPainter& p) {
    p.drawRect(QRectF(3, 6, 8, 6));
    p.drawRect(QRectF(13, 6, 8, 6));
    p.drawRect(QRectF(3, 14, 8, 6));
    p.drawRect(QRectF(13, 14, 8, 6));
    p.drawLine(QPointF(2, 3), QPointF(22, 22));
  };
  g["fullscreen"] = [](QPainter& p) {
    // Each entry is a corner with the signs that lead inwards from it. Corner (20, 4) with -1, 1
    // gives the bracket (20, 9), (20, 4), (15, 4).
    for (const auto& [c, dx, dy] : {std::tuple{QPointF(4, 4), 1, 1},
                                    {QPointF(20, 4), -1, 1},
                                    {QPointF(4, 20), 1, -1},
                                    {QPointF(20, 20), -1, -1}})
      p.drawPolyline(poly({{c.x(), c.y() + 5 * dy}, c, {c.x() + 5 * dx, c.y()}}));
    p.drawRect(QRectF(8.5, 8.5, 7, 7));
  };
  g["sequence"] = [](QPainter& p) {
    p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 150 * 16);
    p.drawArc(QRectF(4, 4, 16, 16), 210 * 16, 150 * 16);
    // The heads sit on the starting ends of the two arcs. At 30 degrees on a circle of radius 8
    // round (12, 12) the point is (18.9, 8); the other head is at 210 degrees, opposite.
    arrowHead(p, QPointF(18.9, 8), -60);
    arrowHead(p, QPointF(5.1, 16), 120);
  };
  g["multimonitor"] = [](QPainter& p) {
    screen(p, QRectF(2, 5, 11, 8));
    screen(p, QRectF(11, 10, 11, 8));
    p.drawLine(QPointF(14, 21), QPointF(19, 21));
  };
  g["grouptalk"] = [](QPainter& p) {
    p.drawRoundedRect(QRectF(2, 4, 12, 8), 2, 2);
    p.drawPolyline(poly({{5, 12}, {4, 15}, {8, 12}}));
    p.drawRoundedRect(QRectF(10, 11, 12, 8), 2, 2);
    p.drawPolyline(poly({{19, 19}, {20, 22}, {16, 19}}));
  };
  g["device"] = [](QPainter& p) {
    p.drawRoundedRect(QRectF(3, 5, 18, 6), 1.5, 1.5);
    p.drawRoundedRect(QRectF(3, 13, 18, 6), 1.5, 1.5);
    p.drawPoint(QPointF(6.5, 8));
    p.drawPoint(QPointF(6.5, 16));
    p.drawLine(QPointF(11, 8), QPointF(18, 8));
    p.drawLine(QPointF(11, 16), QPointF(18, 16));
  };
  g["alarmlink"] = [](QPainter& p) {
    p.save();
    // Shrinks the bell into the upper left to make room for the two links. Its lower right corner
    // (19, 17) lands at about (14.2, 13.5).
    p.translate(-2, -1);
    p.scale(0.85, 0.85);
    bell(p);
    p.restore();
    p.drawEllipse(QRectF(13, 14, 5, 5));
    p.drawEllipse(QRectF(17, 17, 5, 5));
  };
  g["group"] = [](QPainter& p) {
    p.drawRoundedRect(QRectF(3, 3, 8, 8), 1.5, 1.5);
    p.drawRoundedRect(QRectF(13, 3, 8, 8), 1.5, 1.5);
    p.drawRoundedRect(QRectF(3, 13, 8, 8), 1.5, 1.5);
    p.drawRoundedRect(QRectF(13, 13, 8, 8), 1.5, 1.5);
  };
  g["option"] = gear;
  g["recordplan"] = [](QPainter& p) {
    p.drawRoundedRect(QRectF(3, 5, 18, 16), 2, 2);
    p.drawLine(QPointF(3, 10), QPointF(21, 10));
    p.drawLine(QPointF(8, 3), QPointF(8, 7));
    p.drawLine(QPointF(16, 3), QPointF(16, 7));
    p.save();
    // The filled dot takes the pen's colour, so the icon follows the colour given to DrawGlyph.
    p.setBrush(p.pen().color());
    p.drawEllipse(QPointF(12, 15.5), 2.6, 2.6);
    p.restore();
  };
  g["user"] = [](QPainter& p) { person(p, QPointF(12, 13), 1.0); };
  g["log"] = [](QPainter& p) {
    p.drawPolygon(poly({{5, 3}, {15, 3}, {19, 7}, {19, 21}, {5, 21}}));
    for (double y : {10.0, 13.5, 17.0})
      p.drawLine(QPointF(8, y), QPointF(16, y));
  };
  g["separator"] = [](QPainter& p) { p.drawLine(QPointF(12, 2), QPointF(12, 22)); };
  g["snapshot"] = [](QPainter& p) {
    p.drawRoundedRect(QRectF(2.5, 7, 19, 13), 2, 2);
    p.drawPolyline(poly({{8, 7}, {9.5, 4}, {14.5, 4}, {16, 7}}));
    p.drawEllipse(QPointF(12, 13.5), 3.8, 3.8);
  };
  g["record"] = [](QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
    p.save();
    p.setBrush(p.pen().color());
    p.drawEllipse(QPointF(12, 12), 4.2, 4.2);
    p.restore();
  };
  g["zoom_in"] = [](QPainter& p) {
    magnifier(p);
    p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
    p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
  };
  g["zoom_out"] = [](QPainter& p) {
    magnifier(p);
    p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
  };
  g["talk"] = [](QPainter& p) {
    p.drawRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
    // The lower half of this ellipse ends at y = 18, exactly where the stand begins.
    p.drawArc(QRectF(5.5, 6, 13, 12), 180 * 16, 180 * 16);
    p.drawLine(QPointF(12, 18), QPointF(12, 21));
    p.drawLine(QPointF(8.5, 21), QPointF(15.5, 21));
  };
  g["sound"] = [](QPainter& p) {
    speaker(p);
    // Starting at -60 degrees for 120 centres the wave on three o'clock, so it opens away from the
    // speaker.
    p.drawArc(QRectF(10, 8, 6, 8), -60 * 16, 120 * 16);
    p.drawArc(QRectF(10, 5, 10, 14), -60 * 16, 120 * 16);
  };
  g["mute"] = [](QPainter& p) {
    speaker(p);
    p.drawLine(QPointF(15, 9), QPointF(21, 15));
    p.drawLine(QPointF(21, 9), QPointF(15, 15));
  };
  g["alarm"] = bell;
  g["allwin"] = [](QPainter& p) { layoutGrid(p, 3, {}); };
  g["lock"] = [](QPainter& p) {
    p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
    // The upper half of the ellipse stops at its middle, y = 10. The two short lines below carry
    // the shackle on to the body at y = 11.
    p.drawArc(QRectF(8, 4, 8, 12), 0, 180 * 16);
    p.drawLine(QPointF(8, 10), QPointF(8, 11));
    p.drawLine(QPointF(16, 10), QPointF(16, 11));
    p.drawLine(QPointF(12, 15), QPointF(12, 17));
  };
  g["minimize"] = [](QPainter& p) { p.drawLine(QPointF(6, 16), QPointF(18, 16)); };
  g["close"] = [](QPainter& p) {
    p.drawLine(QPointF(7, 7), QPointF(17, 17));
    p.drawLine(QPointF(17, 7), QPointF(7, 17));
  };
  g["help"] = [](QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    QPainterPath q;
    q.moveTo(9.3, 9.5);
    q.cubicTo(9.3, 6, 15, 6, 14.8, 9.6);
    q.cubicTo(14.7, 11.8, 12, 11.8, 12, 14);
    p.drawPath(q);
    // A single point shows as a round dot because DrawGlyph's pen has round caps and a width of
    // 1.8; with a hairline pen it would almost vanish.
    p.drawPoint(QPointF(12, 17));
  };
  g["about"] = [](QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(12, 11), QPointF(12, 17));
    p.drawPoint(QPointF(12, 7.5));
  };
  g["ptz"] = [](QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 3, 3);
    for (int i = 0; i < 4; ++i) {
      p.save();
      // The origin moves to the centre before the rotation, so that the arrow turns about (12, 12)
      // and not about the grid's corner. The four turns give up, right, down and left.
      p.translate(12, 12);
      p.rotate(90 * i);
      p.drawPolyline(poly({{-3, -6}, {0, -9}, {3, -6}}));
      p.restore();
    }
  };
  g["preset"] = [](QPainter& p) {
    QPainterPath pin;
    pin.moveTo(12, 21);
    pin.cubicTo(6, 14, 5, 11, 5, 9);
    pin.cubicTo(5, 4.5, 8.5, 2.5, 12, 2.5);
    pin.cubicTo(15.5, 2.5, 19, 4.5, 19, 9);
    pin.cubicTo(19, 11, 18, 14, 12, 21);
    p.drawPath(pin);
    p.drawEllipse(QPointF(12, 9), 2.5, 2.5);
  };
  g["cruise"] = [](QPainter& p) {
    QPainterPath route;
    route.moveTo(5, 19);
    route.cubicTo(5, 12, 19, 14, 19, 6);
    p.drawPath(route);
    p.drawEllipse(QPointF(5, 19), 2, 2);
    p.drawEllipse(QPointF(19, 6), 2, 2);
    // A stop near the middle of the route: halfway along, the curve passes about (12, 12.9).
    p.drawEllipse(QPointF(12, 12.6), 1.6, 1.6);
  };
  g["color"] = [](QPainter& p) {
    QPainterPath pal;
    pal.moveTo(12, 3);
    pal.cubicTo(4, 3, 2, 10, 3.5, 14);
    pal.cubicTo(5, 19, 10, 21, 13, 20);
    pal.cubicTo(15, 19.5, 13, 16, 15.5, 15);
    pal.cubicTo(18, 14, 21, 15, 21, 11);
    pal.cubicTo(21, 6, 17, 3, 12, 3);
    p.drawPath(pal);
    for (const QPointF& c : {QPointF(8, 9), QPointF(12.5, 7), QPointF(16.5, 9.5), QPointF(7.5, 14)})
      p.drawEllipse(c, 1.2, 1.2);
  };
  g["chevron_up"] = [](QPainter& p) { p.drawPolyline(poly({{6, 15}, {12, 9}, {18, 15}})); };
  g["chevron_down"] = [](QPainter& p) { p.drawPolyline(poly({{6, 9}, {12, 15}, {18, 9}})); };
  g["chevron_left"] = [](QPainter& p) { p.drawPolyline(poly({{15, 6}, {9, 12}, {15, 18}})); };
  g["chevron_right"] = [](QPainter& p) { p.drawPolyline(poly({{9, 6}, {15, 12}, {9, 18}})); };
  g["edit"] = [](QPainter& p) {
    p.drawPolygon(poly({{5, 19}, {6, 15}, {16, 5}, {19, 8}, {9, 18}}));
    p.drawLine(QPointF(14, 7), QPointF(17, 10));
  };
  g["realsize"] = [](QPainter& p) {
    p.drawRect(QRectF(3, 5, 18, 14));
    p.drawLine(QPointF(8, 9), QPointF(8, 15));
    p.drawLine(QPointF(16, 9), QPointF(16, 15));
    p.drawPoint(QPointF(12, 10));
    p.drawPoint(QPointF(12, 14));
  };
  g["autosize"] = [](QPainter& p) {
    p.drawRect(QRectF(3, 5, 18, 14));
    arrowHead(p, QPointF(6, 12), 180, 3);
    arrowHead(p, QPointF(18, 12), 0, 3);
    p.drawLine(QPointF(6, 12), QPointF(18, 12));
  };
  g["plus"] = [](QPainter& p) {
    p.drawLine(QPointF(6, 12), QPointF(18, 12));
    p.drawLine(QPointF(12, 6), QPointF(12, 18));
  };
  g["minus"] = [](QPainter& p) { p.drawLine(QPointF(6, 12), QPointF(18, 12)); };
  g["auto"] = [](QPainter& p) {
    p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 300 * 16);
    // The arc begins at 60 degrees on a circle of radius 7, which is (15.5, 5.9), so the head sits
    // on its open end.
    arrowHead(p, QPointF(15.5, 6.0), -30, 3.5);
  };
  g["wiper"] = [](QPainter& p) {
    p.drawArc(QRectF(3, 6, 18, 18), 20 * 16, 140 * 16);
    p.drawLine(QPointF(12, 20), QPointF(17, 8));
  };
  g["light"] = [](QPainter& p) {
    QPainterPath b;
    b.moveTo(9, 16);
    b.cubicTo(9, 13, 6, 12, 6, 9);
    b.cubicTo(6, 5.5, 9, 3, 12, 3);
    b.cubicTo(15, 3, 18, 5.5, 18, 9);
    b.cubicTo(18, 12, 15, 13, 15, 16);
    b.closeSubpath();
    p.drawPath(b);
    p.drawLine(QPointF(9.5, 19), QPointF(14.5, 19));
    p.drawLine(QPointF(10.5, 21.5), QPointF(13.5, 21.5));
  };
  g["brightness"] = [](QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 4.5, 4.5);
    for (int i = 0; i < 8; ++i) {
      const double a = M_PI * i / 4;
      // Eight rays, 45 degrees apart, run from radius 7 to 9.5 and leave a gap round the disc of
      // radius 4.5.
      p.drawLine(QPointF(12 + 7 * std::cos(a), 12 + 7 * std::sin(a)),
                 QPointF(12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a)));
    }
  };
  g["contrast"] = [](QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
    QPainterPath half;
    half.moveTo(12, 3.5);
    // Sweeps from the top through the left side to the bottom, so the left half is filled. The
    // path starts at the arc's own first point, which avoids a stray joining line.
    half.arcTo(QRectF(3.5, 3.5, 17, 17), 90, 180);
    half.closeSubpath();
    p.save();
    p.setBrush(p.pen().color());
    p.drawPath(half);
    p.restore();
  };
  g["saturation"] = [](QPainter& p) {
    QPainterPath drop;
    drop.moveTo(12, 3);
    drop.cubicTo(8, 9, 5.5, 12, 5.5, 15);
    drop.cubicTo(5.5, 19, 8.5, 21, 12, 21);
    drop.cubicTo(15.5, 21, 18.5, 19, 18.5, 15);
    drop.cubicTo(18.5, 12, 16, 9, 12, 3);
    p.drawPath(drop);
  };
  g["hue"] = [](QPainter& p) {
    for (int i = 0; i < 6; ++i) {
      QColor c = QColor::fromHsv(i * 60, 170, 230);
      p.save();
      // This icon sets its own pens and so ignores the colour passed to DrawGlyph. Each arc covers
      // 58 of its 60 degrees; at radius 8 the gap is about 0.28 units, which the round caps of the
      // usual pen would cover.
      p.setPen(QPen(c, 3.2, Qt::SolidLine, Qt::FlatCap));
      p.drawArc(QRectF(4, 4, 16, 16), i * 60 * 16, 58 * 16);
      p.restore();
    }
  };
  // Grid layouts of the video wall: n x n cells, some merged into big ones.
  g["win1"] = [](QPainter& p) { layoutGrid(p, 1, {}); };
  g["win4"] = [](QPainter& p) { layoutGrid(p, 2, {}); };
  // The 2 x 2 cell hides four of the nine places, leaving five small cells beside it, six in all.
  g["win6"] = [](QPainter& p) { layoutGrid(p, 3, {QRect(0, 0, 2, 2)}); };
  // Three 2 x 2 cells fill three quarters of the grid and four small cells the last one, which
  // makes seven.
  g["win7"] = [](QPainter& p) {
    layoutGrid(p, 4, {QRect(0, 0, 2, 2), QRect(2, 0, 2, 2), QRect(0, 2, 2, 2)});
  };
  g["win8"] = [](QPainter& p) { layoutGrid(p, 4, {QRect(0, 0, 3, 3)}); };
  g["win9"] = [](QPainter& p) { layoutGrid(p, 3, {}); };
  g["win13"] = [](QPainter& p) { layoutGrid(p, 4, {QRect(1, 1, 2, 2)}); };
  g["win16"] = [](QPainter& p) { layoutGrid(p, 4, {}); };
  g["win20"] = [](QPainter& p) { layoutGrid(p, 5, {QRect(0, 0, 2, 2), QRect(3, 3, 2, 2)}); };
  g["win25"] = [](QPainter& p) { layoutGrid(p, 5, {}); };
  g["win36"] = [](QPainter& p) { layoutGrid(p, 6, {}); };
  g["win49"] = [](QPainter& p) { layoutGrid(p, 7, {}); };
  g["win64"] = [](QPainter& p) { layoutGrid(p, 8, {}); };
  for (const auto& [name, angle] : {std::pair{"up", -90},
                                    {"down", 90},
                                    {"left", 180},
                                    {"right", 0},
                                    {"left_up", -135},
                                    {"left_down", 135},
                                    {"right_up", -45},
                                    {"right_down", 45}}) {
    // The angle is copied into the function, because the function is called long after this loop's
    // variables are gone.
    g[QStringLiteral("arrow_") + name] = [angle = angle](QPainter& p) {
      p.save();
      p.translate(12, 12);
      p.rotate(angle);
      // The arrow is drawn pointing right and turned by the angle, clockwise for positive values.
      // The shaft ends at x = 2, inside the filled head that starts at x = 1, so no gap shows
      // between them.
      p.drawLine(QPointF(-6.5, 0), QPointF(2, 0));
      p.save();
      p.setBrush(p.pen().color());
      p.drawPolygon(poly({{7.5, 0}, {1, -5}, {1, 5}}));
      p.restore();
      p.restore();
    };
  }
  g["camera"] = camera;
  // The electronic map: a folded sheet, a stack of them for the map tree's root, and a marker.
  g["map"] = [](QPainter& p) {
    p.drawPolygon(poly({{3, 6}, {9, 4}, {15, 6}, {21, 4}, {21, 18}, {15, 20}, {9, 18}, {3, 20}}));
    p.drawLine(QPointF(9, 4), QPointF(9, 18));
    p.drawLine(QPointF(15, 6), QPointF(15, 20));
  };
  g["maps"] = [](QPainter& p) {
    // Only the top and right edges of the rear sheet are drawn. The front sheet is not filled, so
    // a full outline would show through it.
    p.drawPolyline(poly({{6, 5}, {11, 3}, {16, 5}, {21, 3}, {21, 14}}));
    p.drawPolygon(poly({{3, 9}, {8, 7}, {13, 9}, {18, 7}, {18, 19}, {13, 21}, {8, 19}, {3, 21}}));
    p.drawLine(QPointF(8, 7), QPointF(8, 19));
    p.drawLine(QPointF(13, 9), QPointF(13, 21));
  };
  g["marker"] = [](QPainter& p) {
    QPainterPath drop;
    drop.moveTo(12, 22);
    drop.cubicTo(4, 13, 5, 3, 12, 3);
    drop.cubicTo(19, 3, 20, 13, 12, 22);
    p.drawPath(drop);
    p.drawEllipse(QPointF(12, 10), 3, 3);
  };
  return g;
}

} // namespace

bool DrawGlyph(QPainter& p, const QString& name, const QRectF& box, const QColor& color) {
  // Built on the first call only; C++ makes this safe when several threads arrive at once. The map
  // does not change afterwards.
  static const QMap<QString, Painter> all = painters();
  const auto it = all.find(name);
  if (it == all.end())
    return false;
  // An unknown name has already returned, so the painter is left as it was in that case too.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.topLeft());
  // Width and height scale separately, so a box that is not square stretches the icon. The pen
  // scales as well: in a 12 x 12 box the 1.8 stroke comes out 0.9 pixels wide.
  p.scale(box.width() / 24.0, box.height() / 24.0);
  p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  (*it)(p);
  p.restore();
  return true;
}
