#pragma once
// CWindowScroller: the middle-button steering aid of the map video windows. A small round popup at
// the window's centre holds the mouse; the cursor's offset from the centre chooses a direction and
// the left button moves the camera that way with PTZ commands. Any key, the wheel, another button
// or leaving the window ends it, and it deletes itself.
//
// Steering is a PTZ operation: without the PTZ right no scroller opens, and every command checks
// the right again. All commands go to the scroller's own channel, the one the operator looks at.

#include "platform/WinTypes.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class CDeviceBase;

inline constexpr DWORD kRightPtz = 0x200;

// The direction of a cursor offset (screen pixels) from the centre in an owner of the client
// size: 0 none (inside 16 pixels both ways), 1 up, 2 down, 3 left, 4 right; vertical when
// |dx| <= |dy| * width / height. An owner without height keeps the current direction.
int ScrollerDirection(int dx, int dy, QSize ownerClient, int current);

class CWindowScroller : public QWidget {
  Q_OBJECT

public:
  static constexpr int kSize = 36;
  static constexpr UINT kTimerId = 8171;
  static constexpr int kStopCommand = 0;
  static constexpr int kDirectionDelayMs = 200;

  // Opens the scroller over the owner, centred at a point of its client area; null (silently, it
  // is a gesture) when the user lacks the PTZ right or one is open already.
  static CWindowScroller* Open(QWidget* owner, CDeviceBase* channel, QPoint centre);
  // The one scroller alive, or null.
  static CWindowScroller* Current();
  // The PTZ speed of the commands; the main frame sets its setting's source.
  static void SetSpeedSource(std::function<int()> source);
  // The registered message posted to the owner (when it takes messages) as the scroller ends.
  static UINT DestroyMessage();

  ~CWindowScroller() override;

  int Direction() const { return m_direction; }
  bool IsMoving() const { return m_moving; }
  QPoint Centre() const { return m_centre; }
  // Ends the scroller: the capture goes and the popup closes.
  void End();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  CWindowScroller(QWidget* owner, CDeviceBase* channel, QPoint centre);
  void Step(QPoint globalCursor);
  void ApplyDirection();
  // Sends a PTZ command to the channel when the user has the right and its device plays and shows
  // it; true when sent.
  bool SendPtz(int command);

  QPointer<QWidget> m_owner;
  CDeviceBase* m_channel;
  QPoint m_centre;
  int m_direction = 0;
  bool m_moving = false;
  bool m_ending = false;
};
