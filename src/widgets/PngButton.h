#pragma once
// The system's standard push button: its face is one frame of a four-frame PNG strip of the skin
// (0 normal, 1 hover, 2 pressed or checked, 3 disabled), with an optional caption over it, a
// checked state for tab-like rows and an optional tool tip. The button takes the size of one
// frame; a layout that resizes it stretches the frame to the new width at the image's height.

#include "platform/WinTypes.h"

#include <QAbstractButton>
#include <QFont>
#include <QImage>
#include <QRegion>

#include <array>

// The frame for a state, by precedence: disabled, pressed or checked, hover, normal.
int PngButtonFrame(BOOL enabled, BOOL pressed, BOOL checked, BOOL hover);

class CPngButton : public QAbstractButton {
  Q_OBJECT

public:
  explicit CPngButton(QWidget* parent = nullptr);

  // Loads the strip and resizes the button to one frame at its place. A file that does not load
  // leaves no image: the button shrinks to nothing and shows only its caption.
  void SetImage(const QString& path, BOOL copyBackground);
  void SetChecked(BOOL checked);
  BOOL GetChecked() const { return m_checked; }
  // The caption is centred and shifted by the offsets; the two flags are kept, not used.
  void SetCaption(int offsetX, int offsetY, int captionFlag, const QString& text, COLORREF color,
                  int fontHeight, int vertical);
  void SetCaption(int captionFlag, const QString& text, COLORREF color, int fontHeight);
  // A null text changes nothing; otherwise it becomes the tip of the button's one tool.
  void SetToolTipText(const QString& text);

  // The region of the opaque pixels of one frame (offered; the button sets no window region).
  QRegion CreateRgnFromFrame(int frame) const;
  void SetFrameRegion(int frame, const QRegion& region);

  int CurrentFrame() const;
  int FrameWidth() const { return m_frameWidth; }
  QSize ImageSize() const { return m_image.size(); }
  QString Caption() const { return m_caption; }
  // The caption's font (bold while checked) and the rectangle its text takes.
  QFont CaptionFont() const;
  QRect CaptionRect() const;
  // The caption's colour as painted: a caption that would not read on its frame (dark letters on
  // a dark face) is written in the theme's text colour instead.
  QColor CaptionColour() const;
  int FontWeight() const { return m_fontWeight; }
  BOOL IsHover() const { return m_hover; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  BOOL m_checked = FALSE;
  BOOL m_tracking = FALSE;
  BOOL m_hover = FALSE;
  QImage m_image;
  int m_frameWidth = 0;
  BOOL m_copyBackground = FALSE;
  QString m_caption;
  COLORREF m_textColor = 0;
  int m_offsetX = 0;
  int m_offsetY = 0;
  int m_fontHeight = 18;
  int m_fontWeight = 400;
  int m_captionFlag = 1;
  int m_vertical = 0;
  std::array<QRegion, 4> m_regions;
  std::array<QRegion, 4> m_regionCopies;
};
