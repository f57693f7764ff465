/*
 * Turns the cursor's place over a small popup into PTZ commands. Open creates at most one popup at
 * a time; its constructor grabs the mouse and filters the whole application's events, which End
 * and the destructor undo. Each mouse move passes through Step, which ends the popup or picks a
 * direction, and ApplyDirection then re-steers a camera that is already moving. The left button
 * starts and stops the movement, and all commands leave through SendPtz.
 */
#include "emap/WindowScroller.h"

#include "device/DeviceBase.h"
#include "device/IDevice.h"
#include "device/TreeContext.h"
#include "platform/WindowMessages.h"

#include <QApplication>
#include <QBitmap>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cstdlib>

namespace {

CWindowScroller* g_scroller = nullptr;
std::function<int()> g_speed;
constexpr int kDefaultPtzSpeed = 5;
constexpr int kDeadZone = 16;

// The cursor of a direction: an arrow in a circle, white with a dark edge, hot spot at its middle.
QCursor DirectionCursor(int direction) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(15, 15), 4, 4);
  // Indexed by direction. The arrow is drawn pointing right and Qt turns clockwise, so up (1)
  // needs 270 degrees, down (2) 90, left (3) 180 and right (4) none; direction 0 draws only the
  // circle.
  const int angle[] = {0, 270, 90, 180, 0};
  if (direction > 0) {
    QPainterPath arrow;
    arrow.moveTo(29, 15);
    arrow.lineTo(21, 9);
    arrow.lineTo(21, 21);
    arrow.closeSubpath();
    p.translate(15, 15);
    p.rotate(angle[direction]);
    p.translate(-15, -15);
    p.drawPath(arrow);
  }
  return QCursor(pixmap, 15, 15);
}

} // namespace

int ScrollerDirection(int dx, int dy, QSize ownerClient, int current) {
  if (ownerClient.height() == 0)
    return current;
  if (std::abs(dx) <= kDeadZone && std::abs(dy) <= kDeadZone)
    return 0;
  // The owner's diagonals, not 45 degree lines, part vertical from horizontal. In a 1600 by 900
  // owner the ratio is about 1.78: offset (100, 60) gives 100 <= 106.7 and so down (2), while
  // (120, 60) gives right (4).
  const double ratio = double(ownerClient.width()) / ownerClient.height();
  if (std::abs(dx) <= std::abs(dy) * ratio)
    return dy > 0 ? 2 : 1;
  return dx < 0 ? 3 : 4;
}

CWindowScroller* CWindowScroller::Open(QWidget* owner, CDeviceBase* channel, QPoint centre) {
  if (!owner || g_scroller || !TreeContext().HasRight(kRightPtz))
    return nullptr;
  return new CWindowScroller(owner, channel, centre);
}

CWindowScroller* CWindowScroller::Current() { return g_scroller; }

void CWindowScroller::SetSpeedSource(std::function<int()> source) { g_speed = std::move(source); }

UINT CWindowScroller::DestroyMessage() {
  static const UINT message =
      0xC000u | (qHash(QStringLiteral("RWM_OnDestroyWindowScroller{3B89C798-5382-4b00-8668-"
                                      "5EB1649C6294}")) &
                 0x3FFFu);
  return message;
}

CWindowScroller::CWindowScroller(QWidget* owner, CDeviceBase* channel, QPoint centre)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), m_owner(owner), m_channel(channel),
      m_centre(owner->mapToGlobal(centre)) {
  setObjectName(QStringLiteral("CWindowScroller"));
  setAttribute(Qt::WA_DeleteOnClose);
  setGeometry(m_centre.x() - 17, m_centre.y() - 17, kSize, kSize);
  setMask(QRegion(0, 0, kSize, kSize, QRegion::Ellipse));
  setMouseTracking(true);
  g_scroller = this;
  // Qt lets only a visible widget grab the mouse, so show comes first. Step comes last as it can
  // already call End; the deletion is deferred to the event loop, so Open still returns a live
  // object.
  show();
  grabMouse();
  qApp->installEventFilter(this);
  Step(QCursor::pos());
}

CWindowScroller::~CWindowScroller() {
  qApp->removeEventFilter(this);
  if (g_scroller == this)
    g_scroller = nullptr;
  if (auto* target = dynamic_cast<MessageTarget*>(m_owner.data()))
    PostMessage(target->GetSafeHwnd(), DestroyMessage());
  // End does not stop the camera, so closing with the button held relies on this stop.
  if (m_moving)
    SendPtz(kStopCommand);
  m_direction = 0;
}

void CWindowScroller::End() {
  if (m_ending)
    return;
  m_ending = true;
  releaseMouse();
  close();
}

void CWindowScroller::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(palette().color(QPalette::WindowText), 1));
  p.setBrush(palette().color(QPalette::Base));
  p.drawEllipse(QRect(1, 1, 33, 33));
  // The origin mark: four short arrows round a dot.
  p.setBrush(palette().color(QPalette::WindowText));
  p.drawEllipse(QPointF(17.5, 17.5), 2.5, 2.5);
  for (int i = 0; i < 4; ++i) {
    p.save();
    p.translate(17.5, 17.5);
    p.rotate(90 * i);
    p.drawPolygon(QPolygonF({QPointF(0, -13), QPointF(-4, -8), QPointF(4, -8)}));
    p.restore();
  }
}

void CWindowScroller::Step(QPoint globalCursor) {
  if (!m_owner)
    return End();
  const QRect ownerRect(m_owner->mapToGlobal(QPoint(0, 0)), m_owner->size());
  if (!ownerRect.contains(globalCursor))
    return End();
  const QPoint offset = globalCursor - m_centre;
  const int direction = ScrollerDirection(offset.x(), offset.y(), m_owner->size(), m_direction);
  setCursor(DirectionCursor(direction));
  if (direction == m_direction)
    return;
  m_direction = direction;
  ApplyDirection();
}

void CWindowScroller::ApplyDirection() {
  if (!m_moving)
    return;
  SendPtz(kStopCommand);
  // m_moving stays true in the dead zone, so leaving it with the button held moves the camera
  // again.
  if (m_direction == 0)
    return;
  // The new direction follows the stop after 200 ms, and only if it is still wanted. Going from up
  // to right and 100 ms later to down, the first timer finds direction 2 instead of 4 and sends
  // nothing. With this as context, the timer dies with the scroller.
  QTimer::singleShot(kDirectionDelayMs, this, [this, direction = m_direction] {
    if (m_moving && m_direction == direction)
      SendPtz(direction);
  });
}

bool CWindowScroller::SendPtz(int command) {
  if (!m_channel || !TreeContext().HasRight(kRightPtz))
    return false;
  auto* channel = dynamic_cast<CIDevice*>(m_channel);
  CIDevice* parent = channel ? channel->GetParentDevice() : nullptr;
  const long number = long(m_channel->GetChannelNumber());
  if (!parent || !parent->IsPlaying(number) || !parent->IsShowing(number))
    return false;
  parent->SendPTZCommand(command, g_speed ? g_speed() : kDefaultPtzSpeed, 0, number);
  return true;
}

void CWindowScroller::mouseMoveEvent(QMouseEvent* event) {
  Step(event->globalPosition().toPoint());
}

void CWindowScroller::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return End();
  if (m_moving) {
    m_moving = false;
    SendPtz(kStopCommand);
  } else if (SendPtz(m_direction)) {
    // A press in the dead zone sends 0, the stop command, yet counts as moving once it is sent;
    // dragging outward then starts the camera through ApplyDirection.
    m_moving = true;
  }
}

void CWindowScroller::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && m_moving) {
    m_moving = false;
    SendPtz(kStopCommand);
  }
}

// Installed on the application, so it sees events bound for other widgets too; a key ends the
// scroller but still reaches its receiver.
bool CWindowScroller::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
  case QEvent::KeyPress:
  case QEvent::KeyRelease: End(); return false;
  case QEvent::Wheel: End(); return true; // the wheel does not reach the window below
  default: return false;
  }
}
