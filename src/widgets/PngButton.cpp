/*
 * Paints a button from a strip of four equal frames, with its own hover and checked flags beside
 * Qt's enabled and down states. PngButtonFrame turns those four states into a frame index, which
 * both the painting and the choice of caption colour use. CaptionFont gives the font that
 * CaptionRect measures, and CaptionRect places the text and the pixel CaptionColour samples.
 * Changes of image, caption, checked state or hover ask for a repaint, and paintEvent works
 * everything out afresh.
 */
#include "widgets/PngButton.h"

#include "widgets/ColorRef.h"
#include "widgets/SkinPalette.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kFrames = 4;
constexpr int kWeightNormal = 400;
constexpr int kWeightBold = 700;

} // namespace

// A disabled button that is also checked gives 3, and a checked one under the mouse gives 2.
int PngButtonFrame(BOOL enabled, BOOL pressed, BOOL checked, BOOL hover) {
  if (!enabled)
    return 3;
  if (pressed || checked)
    return 2;
  return hover ? 1 : 0;
}

CPngButton::CPngButton(QWidget* parent) : QAbstractButton(parent) { setFocusPolicy(Qt::NoFocus); }

void CPngButton::SetImage(const QString& path, BOOL copyBackground) {
  m_image = QImage(path);
  // Whole division: a strip 403 wide gives frames of 100 and leaves its last 3 columns unused; a
  // null image gives 0, which paintEvent tests for.
  m_frameWidth = m_image.width() / kFrames;
  // Transparent parts show the parent's skin: Qt paints the parent under a child that does not
  // fill its background, every time, so no copy of it needs to be kept.
  m_copyBackground = copyBackground;
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(x(), y(), m_frameWidth, m_image.height());
  update();
}

void CPngButton::SetChecked(BOOL checked) {
  m_checked = checked;
  m_fontWeight = checked ? kWeightBold : kWeightNormal;
  update();
}

void CPngButton::SetCaption(int offsetX, int offsetY, int captionFlag, const QString& text,
                            COLORREF color, int fontHeight, int vertical) {
  m_offsetX = offsetX;
  m_offsetY = offsetY;
  m_vertical = vertical;
  // The shorter overload leaves the offsets and the vertical flag alone, so it can change the text
  // without moving the caption.
  SetCaption(captionFlag, text, color, fontHeight);
}

void CPngButton::SetCaption(int captionFlag, const QString& text, COLORREF color, int fontHeight) {
  m_captionFlag = captionFlag;
  m_caption = text;
  m_textColor = color;
  m_fontHeight = fontHeight;
  update();
}

void CPngButton::SetToolTipText(const QString& text) {
  // An empty text that is not null passes and takes the tip away.
  if (text.isNull())
    return;
  setToolTip(text);
}

// Collects the region pixel by pixel in frame coordinates. A column past the strip's right edge
// counts as opaque, and testing that first keeps pixel() inside the image.
QRegion CPngButton::CreateRgnFromFrame(int frame) const {
  QRegion region;
  const int left = frame * m_frameWidth;
  for (int y = 0; y < m_image.height(); ++y)
    for (int x = 0; x < m_frameWidth; ++x)
      if (left + x >= m_image.width() || qAlpha(m_image.pixel(left + x, y)) != 0)
        region += QRect(x, y, 1, 1);
  return region;
}

void CPngButton::SetFrameRegion(int frame, const QRegion& region) {
  if (frame < 0 || frame >= kFrames)
    return;
  m_regions[frame] = region;
  m_regionCopies[frame] = region;
}

int CPngButton::CurrentFrame() const {
  return PngButtonFrame(isEnabled(), isDown(), m_checked, m_hover);
}

void CPngButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!m_image.isNull() && m_frameWidth > 0) {
    const QRect source(CurrentFrame() * m_frameWidth, 0, m_frameWidth, m_image.height());
    p.drawImage(QRect(0, 0, width(), m_image.height()), m_image, source);
  }
  if (m_caption.isEmpty())
    return;
  const QFont font = CaptionFont();
  p.setFont(font);
  p.setPen(CaptionColour());
  // drawText at a point takes the baseline, so the ascent is added to the top of the rectangle.
  p.drawText(CaptionRect().topLeft() + QPoint(0, QFontMetrics(font).ascent()), m_caption);
}

QColor CPngButton::CaptionColour() const {
  constexpr double kReadable = 4.5;
  const QColor wanted = ColorRefToQColor(m_textColor);
  if (m_image.isNull() || m_frameWidth <= 0 || width() <= 0)
    return wanted;
  const QPoint centre = CaptionRect().center();
  if (centre.y() < 0 || centre.y() >= m_image.height())
    return wanted; // a caption below the picture stands on the parent
  // Maps the caption's centre back to the unstretched frame: in frame 2 of width 100, on a button
  // 200 wide, x 150 becomes 75 and strip column 275 is read. The clamp holds offsets that push the
  // centre sideways inside the frame.
  const QColor face =
      m_image.pixelColor(CurrentFrame() * m_frameWidth +
                             std::clamp(centre.x() * m_frameWidth / width(), 0, m_frameWidth - 1),
                         centre.y());
  const QColor light(isEnabled() ? SkinPalette::Text : SkinPalette::Muted);
  // The light colour is used only where it contrasts better than the wanted one; on a mostly
  // transparent face the parent shows through, so that pixel decides nothing.
  if (face.alpha() < 128 || ContrastRatio(wanted, face) >= kReadable ||
      ContrastRatio(light, face) <= ContrastRatio(wanted, face))
    return wanted;
  return light;
}

QFont CPngButton::CaptionFont() const {
  QFont font(QStringLiteral("Arial"));
  // Qt accepts only pixel sizes above zero.
  font.setPixelSize(std::max(1, m_fontHeight));
  font.setWeight(QFont::Weight(m_fontWeight));
  return font;
}

QRect CPngButton::CaptionRect() const {
  const QFontMetrics metrics(CaptionFont());
  const QSize extent(metrics.horizontalAdvance(m_caption), metrics.height());
  // For a button 100 wide, a text 40 wide and an offset of 5, x is 50 - 20 + 5 = 35.
  const int x = width() / 2 - extent.width() / 2 + m_offsetX;
  const int y = height() / 2 - extent.height() / 2 + m_offsetY;
  return QRect(QPoint(x, y), extent);
}

void CPngButton::enterEvent(QEnterEvent* event) {
  m_tracking = TRUE;
  m_hover = TRUE;
  update();
  QAbstractButton::enterEvent(event);
}

void CPngButton::leaveEvent(QEvent* event) {
  m_tracking = FALSE;
  m_hover = FALSE;
  update();
  QAbstractButton::leaveEvent(event);
}
