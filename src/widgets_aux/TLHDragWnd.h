#pragma once
// A borderless, top-most, disabled pop-up rectangle that shows where something is being dragged.
// It never takes the focus or the mouse, and no window manager places or decorates it. Where the
// window system can blend windows it is a half-transparent block of the shadow colour; otherwise a
// button face with a raised frame.

#include <QRect>
#include <QWidget>

class QPainter;

class CTLHDragWnd : public QWidget {
  Q_OBJECT

public:
  static constexpr double kLayeredOpacity = 0.5;

  CTLHDragWnd();

  // True when windows can be made translucent; asked once per process.
  static bool LoadLayeredFunctions();
  // The rectangle in screen coordinates; right and bottom lie outside it.
  bool Create(int left, int top, int right, int bottom);
  int Show();
  int Hide();
  bool IsLayered() const { return layered_; }

  static void PaintFace(QPainter* painter, const QRect& rect, bool layered);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool layered_;
};
