#pragma once
// A slider drawn from bitmaps: a channel (with an optional "active" image for the part before the
// thumb and a disabled image) and a thumb (normal, dragged and disabled images).
//
// It posts WM_BITMAPSLIDER_MOVING to its parent window whenever a drag moves the thumb to another
// pixel, and WM_BITMAPSLIDER_MOVED when the left button is released and after every handled key,
// both with the control id and the position.
//
// Track geometry along the slider (x for a horizontal one, y for a vertical one): the thumb centre
// runs from margin + thumb / 2 over the track length L = channel - far margin - thumb - near
// margin, and a position maps linearly onto it.

#include "platform/WinTypes.h"
#include "widgets/TransparentBitmap.h"

#include <QCursor>
#include <QImage>
#include <QWidget>

#include <array>

class CBitmapSlider : public QWidget {
  Q_OBJECT

public:
  explicit CBitmapSlider(QWidget* parent = nullptr);

  // Stores both; no check and no repaint.
  void SetRange(int minimum, int maximum);
  int GetRangeMin() const { return minimum_; }
  int GetRangeMax() const { return maximum_; }
  // Clamps to the maximum, then to the minimum, and repaints. From another thread the position is
  // handed to the slider's thread and taken there.
  void SetPos(int position);
  int GetPos() const { return position_; }
  // Returns the previous page size.
  int SetPageSize(int size);
  int GetPageSize() const { return pageSize_; }

  // Empty normal path: no channel (TRUE). FALSE when a named file does not load; the slider then
  // has no channel. transparentColour kColorFromPixel takes the colour of the pixel at (x, y).
  BOOL SetBitmapChannel(const QString& normal, const QString& active = {},
                        const QString& disabled = {}, BOOL transparent = FALSE,
                        COLORREF transparentColour = kColorFromPixel, int x = 0, int y = 0);
  BOOL SetBitmapThumb(const QString& normal, const QString& active = {},
                      const QString& disabled = {}, BOOL transparent = FALSE,
                      COLORREF transparentColour = kColorFromPixel, int x = 0, int y = 0);
  // The same from images in memory; a null normal image removes the channel or thumb.
  BOOL SetBitmapChannel(const QImage& normal, const QImage& active, const QImage& disabled,
                        BOOL transparent = FALSE, COLORREF transparentColour = kColorFromPixel,
                        int x = 0, int y = 0);
  BOOL SetBitmapThumb(const QImage& normal, const QImage& active, const QImage& disabled,
                      BOOL transparent = FALSE, COLORREF transparentColour = kColorFromPixel,
                      int x = 0, int y = 0);

  void SetMargin(int left, int top, int right, int bottom);
  void SetMarginLeft(int margin) { marginLeft_ = margin; }
  void SetMarginTop(int margin) { marginTop_ = margin; }
  void SetMarginRight(int margin) { marginRight_ = margin; }
  void SetMarginBottom(int margin) { marginBottom_ = margin; }
  // Set before the bitmaps: the track runs top to bottom.
  void SetVertical(BOOL vertical) { vertical_ = vertical; }
  // Set before the channel bitmap: the slider takes the channel's thickness and its length
  // becomes the channel's.
  void SetFitToChannel(BOOL fit) { fitToChannel_ = fit; }

  // Disabling ends a drag and repaints.
  void Enable(BOOL enable = TRUE);
  // An inverted rectangle around the slider while it has the focus.
  void DrawFocusRect(BOOL draw = TRUE, BOOL redraw = FALSE);
  void SetSliderCursor(const QCursor& cursor);

  // The thumb centre for a position, and back.
  int Pos2Pixel(int position) const;
  int Pixel2Pos(int pixel) const;
  bool IsDragging() const { return dragging_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  // One set of images: normal, active and disabled, each with its mask when transparent.
  struct Bitmaps {
    QImage normal, normalMask, active, activeMask, disabled, disabledMask;
    bool loaded = false;
    bool hasActive = false;
    bool hasDisabled = false;
    bool transparent = false;
  };
  static bool LoadBitmaps(Bitmaps* set, const QImage& normal, const QImage& active,
                          const QImage& disabled, BOOL transparent, COLORREF colour, int x, int y);
  static bool ReadFiles(const QString& normal, const QString& active, const QString& disabled,
                        std::array<QImage, 3>* images);

  int TrackLength() const;
  int NearMargin() const { return vertical_ ? marginTop_ : marginLeft_; }
  int FarMargin() const { return vertical_ ? marginBottom_ : marginRight_; }
  int ThumbLength() const { return vertical_ ? thumbHeight_ : thumbWidth_; }
  int ChannelLength() const { return vertical_ ? channelHeight_ : channelWidth_; }
  int Along(const QPoint& point) const { return vertical_ ? point.y() : point.x(); }
  void DragTo(int coordinate);
  void PaintChannel(QImage* buffer, int centre) const;
  void PaintTiled(QImage* buffer, const QRect& dest, const QImage& image, const QImage* mask) const;
  void PaintThumb(QImage* buffer, int centre) const;

  int maximum_ = 100;
  int minimum_ = 0;
  int position_ = 0;
  int pageSize_ = 20;
  int channelWidth_ = 0;
  int channelHeight_ = 0;
  int thumbWidth_ = 0;
  int thumbHeight_ = 0;
  int marginLeft_ = 0;
  int marginRight_ = 0;
  int marginTop_ = 0;
  int marginBottom_ = 0;
  int dragOffset_ = 0;
  bool vertical_ = false;
  bool fitToChannel_ = false;
  bool dragging_ = false;
  bool drawFocusRect_ = false;
  Bitmaps channel_;
  Bitmaps thumb_;
};
