/*
 * Shows one pin as a child window of the map view's viewport: one of three icon frames with the
 * name below it. Create has to run first, as it sets the view that relaying and dragging need and
 * the window size that drags keep. Clicks are passed to the view, while a drag moves the pin
 * itself and then reports its PinID. The window is masked to what it draws, so a change of look,
 * size or located state must renew the mask. StartAlarmFlash and TickAlarm share the countdown
 * that decides the icon frame.
 */
#include "emap/MapPin.h"

#include "emap/MapGeometry.h"
#include "emap/MapMessages.h"
#include "emap/MapView.h"
#include "foundation/DebugTrace.h"
#include "widgets/WindowHelpers.h"

#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
} // namespace

CMapPin::CMapPin(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
}

BOOL CMapPin::Create(const QString& name, COLORREF colour, const QString& iconPath, QPoint topLeft,
                     CMapView* view) {
  if (!view)
    return FALSE;
  m_view = view;
  // The look comes before the size, because the window is measured from the loaded strip.
  SetLook(name, colour, iconPath);
  setParent(view->viewport());
  m_createSize = MapPinWindowSize(m_strip.size());
  setGeometry(QRect(topLeft, m_createSize));
  // setParent leaves a widget hidden, so it has to be shown again.
  show();
  return TRUE;
}

void CMapPin::SetLook(const QString& name, COLORREF colour, const QString& iconPath) {
  // An unreadable file gives a null image of width 0, and the pin then shows only its label. The
  // window keeps the size it got in Create.
  m_strip = QImage(iconPath);
  m_colour = colour;
  m_name = name;
  m_iconPath = iconPath;
  setWindowTitle(name);
  setToolTip(name);
  UpdateMask();
  update();
}

void CMapPin::SetLocated(BOOL located) {
  m_located = located;
  UpdateMask();
  update();
}

QFont CMapPin::LabelFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(kLabelHeight);
  return font;
}

// Joins the icon, the label up to the window's width and, when located, a ring along the edge. The
// ring is 3 pixels wide to take in the 2-pixel pen that paintEvent draws just inside the border.
// Mouse events outside this region go to the window beneath.
QRegion CMapPin::DrawnRegion() const {
  const QRect icon(0, 0, m_strip.width() / 3, m_strip.height());
  const int textWidth = QFontMetrics(LabelFont()).horizontalAdvance(m_name);
  QRegion drawn = QRegion(icon) |
                  QRegion(QRect(0, m_strip.height(), std::min(textWidth, width()), kLabelHeight));
  if (m_located)
    drawn |= QRegion(rect()) - QRegion(rect().adjusted(3, 3, -3, -3));
  return drawn & QRegion(rect());
}

void CMapPin::UpdateMask() {
  // An empty mask would be no mask at all: a pin that draws nothing keeps one pixel.
  const QRegion drawn = DrawnRegion();
  setMask(drawn.isEmpty() ? QRegion(0, 0, 1, 1) : drawn);
}

void CMapPin::resizeEvent(QResizeEvent*) { UpdateMask(); }

// A further alarm during the countdown only restarts it; the frame is already showing, so no
// repaint is needed.
void CMapPin::StartAlarmFlash() {
  const bool running = m_countdown > 0;
  m_countdown = kAlarmTicks;
  if (!running) {
    DebugTrace(u"CMapPin: %s framed\n", m_name);
    m_frame = 1;
    update();
  }
}

// Expects to be called periodically. With 3 left, three calls count down and the fourth goes back
// to frame 0, repainting only if frame 1 was showing. Pins without a channel are skipped.
void CMapPin::TickAlarm() {
  if (!m_channel)
    return;
  if (m_countdown > 0) {
    --m_countdown;
    return;
  }
  const int was = m_frame;
  m_frame = 0;
  if (was == 1) {
    DebugTrace(u"CMapPin: %s unframed\n", m_name);
    update();
  }
}

void CMapPin::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int frameWidth = m_strip.width() / 3;
  if (!m_strip.isNull())
    painter.drawImage(QPoint(0, 0), m_strip,
                      QRect(m_frame * frameWidth, 0, frameWidth, m_strip.height()));
  painter.setFont(LabelFont());
  painter.setPen(ToQColor(m_colour));
  painter.drawText(QRect(0, m_strip.height(), width(), kLabelHeight),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_name);
  if (m_located) {
    painter.setPen(QPen(ToQColor(kLocatedColour), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
  }
}

void CMapPin::Relay(UINT message, const QMouseEvent* event) {
  if (!m_view)
    return;
  // Goes through global coordinates, since the event's own position is relative to the pin and the
  // view expects viewport points.
  const QPoint at = m_view->viewport()->mapFromGlobal(event->globalPosition().toPoint());
  PostMessage(m_view->GetSafeHwnd(), message, 0, MakePointParam(at));
}

void CMapPin::SetPressedCursor(bool pressed) {
  setCursor(pressed ? Qt::ClosedHandCursor : Qt::PointingHandCursor);
}

void CMapPin::mousePressEvent(QMouseEvent* event) {
  SetPressedCursor(true);
  if (event->button() == Qt::RightButton)
    return Relay(WM_RBUTTONDOWN, event);
  if (event->button() != Qt::LeftButton)
    return;
  if (m_movable) {
    m_dragging = true;
    m_grab = event->position().toPoint();
  } else {
    // A press on a pin that cannot be moved clears its located mark; on a movable one it starts a
    // drag instead.
    SetLocated(FALSE);
  }
  m_pressed = true;
  Relay(WM_LBUTTONDOWN, event);
}

void CMapPin::mouseReleaseEvent(QMouseEvent* event) {
  SetPressedCursor(false);
  if (event->button() == Qt::RightButton)
    return Relay(WM_RBUTTONUP, event);
  if (event->button() != Qt::LeftButton)
    return;
  m_pressed = false;
  m_dragging = false;
  Relay(WM_LBUTTONUP, event);
}

// Qt delivers the second press of a double click here instead of to mousePressEvent, so it sets
// neither m_pressed nor m_dragging and cannot start a drag.
void CMapPin::mouseDoubleClickEvent(QMouseEvent* event) {
  SetPressedCursor(false);
  if (event->button() == Qt::LeftButton)
    Relay(WM_LBUTTONDBLCLK, event);
}

void CMapPin::mouseMoveEvent(QMouseEvent* event) {
  // Mouse tracking also delivers moves with no button down, so the cursor follows m_pressed.
  SetPressedCursor(m_pressed);
  if (m_dragging)
    DragTo(mapToParent(event->position().toPoint()));
}

void CMapPin::leaveEvent(QEvent*) {
  m_pressed = false;
  if (m_located)
    SetLocated(FALSE);
}

void CMapPin::DragTo(QPoint cursorInParent) {
  if (!m_view)
    return;
  // Subtracting the grab point keeps the same spot of the pin under the cursor: cursor (310, 205)
  // with grab (10, 5) puts the corner at (300, 200). A refused step leaves the pin at its last
  // accepted place and posts nothing.
  const QRect moved(cursorInParent - m_grab, m_createSize);
  if (!MapPinDragAccepted(moved, m_view->GetVisibleImageRect(), m_strip.width() / 3))
    return;
  MoveWindowToRect(this, moved, FALSE);
  PostMessage(m_view->GetSafeHwnd(), WM_MAPPIN_MOVED, WPARAM(m_pinId.toInt()), 0);
}
