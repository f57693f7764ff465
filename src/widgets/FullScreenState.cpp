/*
 * Works out how large a frame must be for the view inside it to cover the primary screen, and
 * switches the frame between that rectangle and its earlier one. The saved rectangle doubles as
 * the state: a non-empty one means full screen. EnterFullScreen fills it and LeaveFullScreen
 * clears it, so a repeated call of either does nothing.
 */
#include "widgets/FullScreenState.h"

#include <QGuiApplication>
#include <QScreen>

QRect ScreenRect() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? QRect(QPoint(0, 0), screen->geometry().size()) : QRect();
}

namespace {
// Screen coordinates let a child view be compared with its frame.
QRect WindowRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }
QRect FrameRect(const QWidget* w) { return w->isWindow() ? w->frameGeometry() : WindowRect(w); }
} // namespace

FullScreenState::FullScreenState() : m_fullScreen(ScreenRect()) {}

void FullScreenState::SetWindows(QWidget* frame, QWidget* view) {
  m_frame = frame;
  m_view = view;
}

BOOL FullScreenState::IsFullScreen() const { return m_saved.width() > 0 && m_saved.height() > 0; }

// Adds the frame's margins around the view to the screen, plus 2 pixels a side. A frame at (100,
// 100) of 800 by 600 with a view at (110, 130) of 780 by 560 on a 1920 by 1080 screen gives left
// -12, top -32, right 1932 and bottom 1092, so 1944 by 1124.
QRect FullScreenState::CalcFullScreenRect(const QRect& frame, const QRect& view,
                                          const QRect& screen) {
  // Edges as the platform counts them: right and bottom one past the last pixel.
  const int left = frame.left() - view.left() + screen.left() - 2;
  const int top = frame.top() - view.top() + screen.top() - 2;
  const int right = (frame.left() + frame.width()) - (view.left() + view.width()) +
                    (screen.left() + screen.width()) + 2;
  const int bottom = (frame.top() + frame.height()) - (view.top() + view.height()) +
                     (screen.top() + screen.height()) + 2;
  if (right - left < screen.width() || bottom - top < screen.height())
    return screen;
  return QRect(left, top, right - left, bottom - top);
}

QRect FullScreenState::CalcFullScreenRect(const QWidget* frame, const QWidget* view) {
  const QRect screen = ScreenRect();
  if (!frame || !view)
    return screen;
  return CalcFullScreenRect(FrameRect(frame), WindowRect(view), screen);
}

QRect FullScreenState::MoveFrameToFullScreen(QWidget* frame, QWidget* view) {
  if (!frame)
    return QRect();
  const QRect before = FrameRect(frame);
  frame->setGeometry(CalcFullScreenRect(frame, view));
  return before;
}

void FullScreenState::EnterFullScreen() {
  if (IsFullScreen())
    return;
  // Must come before the move, because the calculation reads the windows' current rectangles.
  m_fullScreen = CalcFullScreenRect(m_frame, m_view);
  // A null frame returns an empty rectangle, so the state stays windowed.
  m_saved = MoveFrameToFullScreen(m_frame, m_view);
  if (m_view)
    m_view->setGeometry(m_fullScreen);
}

void FullScreenState::LeaveFullScreen() {
  if (!IsFullScreen())
    return;
  if (m_frame)
    m_frame->setGeometry(m_saved);
  // Cleared even when the frame has been destroyed meanwhile, so the record never stays stuck in
  // full screen.
  m_saved = QRect();
  m_fullScreen = ScreenRect();
}
