#pragma once
// A pin of the map view: one channel on a map, an icon taken from a strip of three frames (normal,
// alarm, unused) with the pin's name under it. It shows the alarm frame from an alarm of its
// channel until the countdown of 10 view ticks runs out (10 to 11 seconds; it does not blink),
// can be dragged over the visible picture while movable, and relays its mouse clicks to the view,
// which owns everything else a pin does.

#include "platform/WinTypes.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

class CDeviceBase;
class CMapView;

class CMapPin : public QWidget {
  Q_OBJECT

public:
  static constexpr int kLabelHeight = 12;
  static constexpr int kMinWidth = 192;
  static constexpr int kAlarmTicks = 10;
  static constexpr COLORREF kLocatedColour = RGB(5, 150, 210);

  explicit CMapPin(QWidget* parent = nullptr);

  // Takes the look, then becomes a visible child of the view's picture area at the point, as
  // large as MapPinWindowSize of the strip (an icon that did not load counts as 0 x 0).
  BOOL Create(const QString& name, COLORREF colour, const QString& iconPath, QPoint topLeft,
              CMapView* view);
  // New name, label colour and icon strip; the pin repaints.
  void SetLook(const QString& name, COLORREF colour, const QString& iconPath);

  void SetMovable(BOOL movable) { m_movable = movable; }
  BOOL IsMovable() const { return m_movable; }
  void SetLocated(BOOL located);
  BOOL IsLocated() const { return m_located; }

  QString GetPinID() const { return m_pinId; }
  void SetPinID(const QString& id) { m_pinId = id; }
  QString GetChannelID() const { return m_channelId; }
  void SetChannelID(const QString& id) { m_channelId = id; }
  QString GetDevID() const { return m_devId; }
  void SetDevID(const QString& id) { m_devId = id; }
  QString GetName() const { return m_name; }
  COLORREF GetColor() const { return m_colour; }
  QString GetIconPath() const { return m_iconPath; }
  int GetIconIndex() const { return m_iconIndex; }
  void SetIconIndex(int index) { m_iconIndex = index; }
  // PinX / PinY: the top-left corner in picture pixels at 100 %.
  QPoint GetPinPos() const { return m_pinPos; }
  void SetPinPos(QPoint pos) { m_pinPos = pos; }
  CDeviceBase* GetChannel() const { return m_channel; }
  void SetChannel(CDeviceBase* channel) { m_channel = channel; }
  QSize StripSize() const { return m_strip.size(); }
  // Where the pin is drawn, in its own coordinates: the icon's frame, the label's text and, while
  // located, the frame around it. Only there does it take the mouse; the rest of its rectangle is
  // transparent and belongs to what lies below.
  QRegion DrawnRegion() const;

  // The alarm road: the alarm frame, and the countdown (re)started at 10.
  void StartAlarmFlash();
  // One second of the view's clock: the countdown runs down, and at 0 the normal frame returns.
  // A pin without a channel is left alone.
  void TickAlarm();
  int GetFrame() const { return m_frame; }
  int AlarmCountdown() const { return m_countdown; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void Relay(UINT message, const QMouseEvent* event);
  void DragTo(QPoint cursorInParent);
  void SetPressedCursor(bool pressed);
  void UpdateMask();
  static QFont LabelFont();

  CMapView* m_view = nullptr;
  BOOL m_movable = TRUE;
  BOOL m_located = FALSE;
  QString m_pinId;
  QString m_channelId;
  QString m_devId;
  QString m_name;
  QImage m_strip;
  QString m_iconPath;
  int m_iconIndex = 0;
  COLORREF m_colour = 0;
  QPoint m_pinPos;
  CDeviceBase* m_channel = nullptr;
  int m_frame = 0;
  int m_countdown = 0;
  bool m_dragging = false;
  bool m_pressed = false;
  QPoint m_grab;
  QSize m_createSize;
};
