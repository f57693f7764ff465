/*
 * Paints the header from three bitmaps loaded once in the constructor. Each paint lays down the
 * background and the stretched band, then PaintColumn adds the edges, separators and title of each
 * visible section on top.
 */
#include "widgets_aux/SkinHeaderCtrl.h"

#include "widgets/MyMemDC.h"
#include "widgets_aux/NumberedResources.h"

#include <QPainter>

namespace {

const QColor kSeparatorDark(40, 45, 63);
const QColor kSeparatorLight(128, 138, 172);

} // namespace

CSkinHeaderCtrl::CSkinHeaderCtrl(QWidget* parent)
    : CCheckHeadCtrl(parent), rightEdge_(LoadImageResource(ResourceKind::Bitmap, 121)),
      band_(LoadImageResource(ResourceKind::Bitmap, 123)),
      firstEdge_(LoadImageResource(ResourceKind::Bitmap, 125)) {
  setFont(TitleFont());
}

QFont CSkinHeaderCtrl::TitleFont() {
  QFont font;
  // The second family is used when the first is not installed.
  font.setFamilies({QStringLiteral("Sevenet 7"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(12); // a cell height of 15 pixels
  return font;
}

QSize CSkinHeaderCtrl::sizeHint() const {
  return QSize(CCheckHeadCtrl::sizeHint().width(), kHeight);
}

void CSkinHeaderCtrl::paintEvent(QPaintEvent*) {
  QPainter screen(viewport());
  CMyMemDC dc(&screen);
  const QRect client = viewport()->rect();
  dc->fillRect(client, QColor(kBackground));
  // A one-pixel column of the bitmap is stretched over the width; without the bitmap the flat
  // background remains.
  if (!band_.isNull())
    dc->drawImage(QRect(client.left() + 2, 0, client.width(), kHeight), band_,
                  QRect(0, 0, 1, band_.height()));
  for (int i = 0; i < count(); ++i)
    if (!isSectionHidden(i))
      PaintColumn(dc.painter(), i);
}

void CSkinHeaderCtrl::PaintColumn(QPainter* p, int logicalIndex) const {
  const QRect item(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex),
                   viewport()->height());
  // The visual index decides, so after columns are reordered the leftmost one still gets the first
  // edge.
  if (visualIndex(logicalIndex) == 0) {
    p->drawImage(QPoint(item.left(), 0), firstEdge_, QRect(0, 0, 2, kHeight));
  } else {
    // The dark line falls on the last pixel of the section to the left, the light one on this
    // section's first pixel.
    p->fillRect(QRect(item.left() - 1, 0, 1, kHeight), kSeparatorDark);
    p->fillRect(QRect(item.left(), 0, 1, kHeight), kSeparatorLight);
    p->drawImage(QPoint(item.left() + 1, 0), band_, QRect(0, 0, 1, kHeight));
  }
  p->drawImage(QPoint(item.left() + item.width() - 2, 0), rightEdge_, QRect(0, 0, 2, kHeight));

  // The title is elided to this inset width, so a long one ends in an ellipsis before reaching the
  // edge bitmaps.
  const QRect textRect = item.adjusted(2, 0, -2, -2);
  const QString title =
      model() ? model()->headerData(logicalIndex, orientation()).toString().left(255) : QString();
  p->setFont(font());
  p->setPen(Qt::white);
  p->drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
              p->fontMetrics().elidedText(title, Qt::ElideRight, textRect.width()));
}
