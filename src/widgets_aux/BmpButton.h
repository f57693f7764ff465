#pragma once
// A push button painted from one bitmap of four equal frames side by side: normal, hover,
// pressed and disabled. It takes the size of one frame and, with the shape flag, the shape of the
// first frame's pixels that are not the transparent colour; a caption is drawn over the frame.
// The down flag shows the pressed frame whatever the state.

#include "platform/WinTypes.h"

#include <QImage>
#include <QPushButton>
#include <QRegion>

// Frames of the bitmap, left to right.
enum class BmpFrame { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };
BmpFrame ChooseBmpFrame(bool down, bool disabled, bool hover, bool pressed);
// The pixels of the frame whose colour is not the transparent one.
QRegion BmpShapeRegion(const QImage& frame, COLORREF transparent);

class CBmpButton : public QPushButton {
  Q_OBJECT

public:
  explicit CBmpButton(QWidget* parent = nullptr);

  // 1, or 0 after a message box when the bitmap does not load; the button keeps its bitmap then.
  int SetImageFile(bool shape, const QString& file, COLORREF transparent);
  int SetImageResource(bool shape, UINT id, COLORREF transparent);
  void SetDown(bool down);
  void SetCaption(UINT format, const QString& text, COLORREF colour, int fontHeight = 18);
  void SetCaptionAt(int x, int y, UINT format, const QString& text, COLORREF colour,
                    int fontHeight = 18);
  void SetToolTipText(const QString* text, bool activate = true);

  // Fits the button to one frame and cuts it to the shape, when the shape flag is set.
  void PreSubclassWindow();

  bool IsHover() const { return hover_; }
  BmpFrame ShownFrame() const;
  bool ToolTipActive() const { return tipActive_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;

private:
  bool SetImage(bool shape, const QImage& image, COLORREF transparent, const char* failure);
  int FrameWidth() const { return bitmap_.width() / 4; }

  bool hover_ = false;
  bool tracking_ = false;
  bool down_ = false;
  bool shape_ = true;
  QImage bitmap_;
  COLORREF transparent_ = RGB(255, 0, 255);
  QString caption_;
  COLORREF textColour_ = 0;
  UINT format_ = 1; // DT_CENTER
  int textX_ = 0, textY_ = 0;
  bool centred_ = true;
  QString tip_;
  bool tipActive_ = false;
  int fontHeight_ = 18;
};
