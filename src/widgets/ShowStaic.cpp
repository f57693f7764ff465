/*
 * Paints a control from back to front: background, picture, caption. ShowStaticImageRect works out
 * the picture's place from the two sizes alone, and paintEvent asks for it at each paint, so a
 * resized control needs no stored layout. When it gives no rectangle the picture is left out, but
 * the caption can still be drawn.
 */
#include "widgets/ShowStaic.h"

#include "widgets/ColorRef.h"

#include <QPainter>

namespace {

// A 50 by 200 picture in a 100 by 100 control gets width 100 * 0.25 = 25 and starts at x 37. One
// is taken off the far corner because a QRect made from two points includes both.
QRect fitHeight(QSize c, QSize i) {
  const int w = int(float(c.height()) * (float(i.width()) / float(i.height())));
  const int x0 = (c.width() - w) / 2;
  return QRect(QPoint(x0, 0), QPoint(x0 + w, c.height()) - QPoint(1, 1));
}

QRect fitWidth(QSize c, QSize i) {
  const int h = int(float(c.width()) / (float(i.width()) / float(i.height())));
  const int y0 = (c.height() - h) / 2;
  return QRect(QPoint(0, y0), QPoint(c.width(), y0 + h) - QPoint(1, 1));
}

} // namespace

std::optional<QRect> ShowStaticImageRect(QSize c, QSize i, BOOL keepAspect) {
  if (!keepAspect)
    return QRect(QPoint(0, 0), c);
  const bool widthFits = c.width() >= i.width();
  const bool heightFits = c.height() >= i.height();
  if (widthFits && heightFits)
    return QRect(QPoint((c.width() - i.width()) / 2, (c.height() - i.height()) / 2), i);
  // The fits below divide by the picture's height, by its aspect ratio and by the control's
  // height, so none of these may be zero.
  if (i.height() <= 0 || i.width() <= 0 || c.height() <= 0)
    return std::nullopt;
  if (widthFits)
    return fitHeight(c, i);
  if (heightFits)
    return fitWidth(c, i);
  const float control = float(c.width()) / float(c.height());
  const float picture = float(i.width()) / float(i.height());
  if (control == picture)
    return QRect(QPoint(0, 0), c);
  // Both sides are too large here. An 800 by 200 picture (ratio 4) in a 200 by 100 control (ratio
  // 2) is fitted to the width and becomes 200 by 50.
  return control < picture ? fitWidth(c, i) : fitHeight(c, i);
}

CShowStaic::CShowStaic(QWidget* parent) : QWidget(parent) {}

BOOL CShowStaic::SetImage(const QString& path, BOOL keepAspect, BOOL buffered,
                          COLORREF background) {
  m_image = QImage(path);
  m_keepAspect = keepAspect;
  m_buffered = buffered;
  m_background = background;
  update();
  return TRUE;
}

void CShowStaic::SetCaption(const QString& caption) {
  m_caption = caption;
  update();
}

void CShowStaic::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (m_buffered)
    p.fillRect(rect(), ColorRefToQColor(m_background));
  if (m_drawImage && !m_image.isNull()) {
    if (const auto target = ShowStaticImageRect(size(), m_image.size(), m_keepAspect))
      p.drawImage(*target, m_image);
  }
  if (!m_buffered || m_caption.isEmpty())
    return;
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  font.setWeight(QFont::Normal);
  font.setStyleHint(QFont::SansSerif);
  p.setFont(font);
  // Opaque text background, as the caption is drawn over moving video.
  const QRect box = p.boundingRect(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_caption);
  p.fillRect(box, Qt::black);
  p.setPen(ColorRefToQColor(RGB(255, 142, 0)));
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_caption);
}
