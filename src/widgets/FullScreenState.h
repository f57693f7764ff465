#pragma once
// The full-screen record of a frame window: the frame's rectangle before full screen (empty while
// windowed), the rectangle used in full screen, and the frame and the view inside it that must
// cover the screen. The main window asks it for its largest size and whether Esc leaves full
// screen; it never enters full screen through it.

#include "platform/WinTypes.h"

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

// The primary screen: (0, 0, width, height).
QRect ScreenRect();

class FullScreenState {
public:
  FullScreenState();

  void SetWindows(QWidget* frame, QWidget* view);
  BOOL IsFullScreen() const;
  // The frame rectangle with which the view's rectangle would cover the screen with 2 pixels to
  // spare on every side; the screen itself when either window is null or the result would be
  // smaller than the screen.
  static QRect CalcFullScreenRect(const QWidget* frame, const QWidget* view);
  // The same from the windows' rectangles (screen coordinates).
  static QRect CalcFullScreenRect(const QRect& frame, const QRect& view, const QRect& screen);
  void EnterFullScreen();
  void LeaveFullScreen();
  QSize GetFullScreenSize() const { return m_fullScreen.size(); }
  // Moves the frame to CalcFullScreenRect and returns its rectangle as it was (empty, and no
  // move, for a null frame).
  QRect MoveFrameToFullScreen(QWidget* frame, QWidget* view);
  QRect SavedRect() const { return m_saved; }

private:
  QRect m_saved;
  QRect m_fullScreen;
  QPointer<QWidget> m_frame;
  QPointer<QWidget> m_view;
};
