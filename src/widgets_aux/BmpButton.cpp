/*
 * Paints a push button from a strip of frames and tracks hover by itself. Both image setters go
 * through one routine that stores the strip and then fits size and mask to a frame. Mouse events
 * and setters only change flags or caption fields and ask for a repaint; the frame is chosen from
 * those flags when painting.
 */
#include "widgets_aux/BmpButton.h"

#include "widgets/MyMessageBox.h"
#include "widgets/PaintHelpers.h"
#include "widgets_aux/DrawTextFormat.h"
#include "widgets_aux/NumberedResources.h"

#include <QBitmap>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

// The order of the tests is the priority: the down flag wins even over a disabled button. A button
// held with the mouse outside it shows the normal frame, since pressed counts only under hover.
BmpFrame ChooseBmpFrame(bool down, bool disabled, bool hover, bool pressed) {
  if (down)
    return BmpFrame::Pressed;
  if (disabled)
    return BmpFrame::Disabled;
  if (hover)
    return pressed ? BmpFrame::Pressed : BmpFrame::Hover;
  return BmpFrame::Normal;
}

QRegion BmpShapeRegion(const QImage& frame, COLORREF transparent) {
  // The mask compares whole pixels, so the frame first loses its alpha; the key colour is opaque
  // too.
  const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
  const QColor key = ColorRefToQColor(transparent);
  return QRegion(QBitmap::fromImage(rgb.createMaskFromColor(key.rgb(), Qt::MaskInColor)));
}

CBmpButton::CBmpButton(QWidget* parent) : QPushButton(parent) {
  // Without tracking, moves arrive only while a mouse button is held and hover would not start.
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover, false);
}

bool CBmpButton::SetImage(bool shape, const QImage& image, COLORREF transparent,
                          const char* failure) {
  // Nothing is stored before this check, so a failed load keeps the previous image, shape flag and
  // colour.
  if (image.isNull()) {
    MyMessageBox::Show(QString::fromUtf8(failure), QString());
    return false;
  }
  shape_ = shape;
  bitmap_ = image;
  transparent_ = transparent;
  PreSubclassWindow();
  return true;
}

int CBmpButton::SetImageFile(bool shape, const QString& file, COLORREF transparent) {
  return SetImage(shape, QImage(file), transparent, "call SetImageFile() load bitmap failed!");
}

int CBmpButton::SetImageResource(bool shape, UINT id, COLORREF transparent) {
  return SetImage(shape, LoadImageResource(ResourceKind::Bitmap, id), transparent,
                  "SetImageFile load bmp fail!");
}

void CBmpButton::PreSubclassWindow() {
  if (!shape_ || bitmap_.isNull())
    return;
  resize(FrameWidth(), bitmap_.height());
  setMask(BmpShapeRegion(bitmap_.copy(0, 0, FrameWidth(), bitmap_.height()), transparent_));
}

void CBmpButton::SetDown(bool down) {
  down_ = down;
  update();
}

void CBmpButton::SetCaption(UINT format, const QString& text, COLORREF colour, int fontHeight) {
  centred_ = true;
  format_ = format;
  caption_ = text;
  textColour_ = colour;
  fontHeight_ = fontHeight;
  update();
}

void CBmpButton::SetCaptionAt(int x, int y, UINT format, const QString& text, COLORREF colour,
                              int fontHeight) {
  SetCaption(format, text, colour, fontHeight);
  // Must follow SetCaption, which turns centring on; the repaint it asked for comes later and sees
  // these values.
  centred_ = false;
  textX_ = x;
  textY_ = y;
}

void CBmpButton::SetToolTipText(const QString* text, bool activate) {
  // A null text keeps the old tip and changes only whether it is active.
  if (text)
    tip_ = *text;
  tipActive_ = activate;
}

BmpFrame CBmpButton::ShownFrame() const {
  return ChooseBmpFrame(down_, !isEnabled(), hover_, isDown());
}

void CBmpButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Frames lie side by side: in a strip 320 wide a frame is 80, so the disabled one starts at 240.
  if (!bitmap_.isNull())
    p.drawImage(QPoint(0, 0), bitmap_,
                QRect(int(ShownFrame()) * FrameWidth(), 0, width(), height()));
  if (caption_.isEmpty())
    return;
  QFont font(QStringLiteral("Arial"));
  // Qt rejects a pixel size of zero or less.
  font.setPixelSize(std::max(fontHeight_, 1));
  font.setWeight(QFont::Weight(255));
  p.setFont(font);
  p.setPen(ColorRefToQColor(textColour_));
  const QRect box = centred_ ? rect() : QRect(QPoint(textX_, textY_), rect().bottomRight());
  p.drawText(box, QtTextFlags(format_), caption_);
}

void CBmpButton::mouseMoveEvent(QMouseEvent* event) {
  if (!tracking_) {
    tracking_ = true;
    hover_ = true; // the hover time is a millisecond: the first move hovers
    update();
  }
  QPushButton::mouseMoveEvent(event);
}

void CBmpButton::leaveEvent(QEvent* event) {
  // Both flags are cleared, so that the first move after the mouse returns starts hover again.
  hover_ = tracking_ = false;
  update();
  QPushButton::leaveEvent(event);
}

bool CBmpButton::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (tipActive_ && !tip_.isEmpty())
      QToolTip::showText(help->globalPos(), tip_, this);
    else
      QToolTip::hideText();
    return true;
  }
  return QPushButton::event(event);
}
