#pragma once
// A push button with a rounded black outline, a face shaded from light at the top to blue at the
// bottom in 64 steps, and a coloured frame: orange while hovered, blue with a focus rectangle
// while focused and not hovered. The text moves a pixel right and down while pressed.

#include "platform/WinTypes.h"

#include <QPushButton>

// Shade i (0..63) of the face; the pressed look is on for a focused, pressed or default button.
COLORREF GradientShade(int i, bool hover, bool pressedLook);
// The shade of the row y pixels below the button's top, for a face innerHeight high; never past
// the last shade.
int GradientRowShade(int y, int innerHeight);

struct FrameEdgePens {
  COLORREF left, right, top, bottom;
};
// The frame's edge colours (left and right 3 pixels wide, top and bottom 2): the hover pens while
// hovered or unfocused, else the focus pens.
FrameEdgePens GradientFramePens(bool hover, bool focus);

class CGradientPushButton : public QPushButton {
  Q_OBJECT

public:
  static constexpr int kEdge = 2; // the system's edge width and height
  static constexpr int kMaxText = 259;

  explicit CGradientPushButton(QWidget* parent = nullptr);
  explicit CGradientPushButton(const QString& text, QWidget* parent = nullptr);

  bool IsHover() const { return hover_; }

protected:
  virtual void DrawGradient(QPainter* painter, const QRect& rect, int itemTop);
  virtual void DrawFrame(QPainter* painter, const QRect& rect);

  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  bool hover_ = false;
  bool tracking_ = false;
  bool focus_ = false;
  bool pressedLook_ = false;
};
