#include "widgets/CheckHeadCtrl.h"

#include "widgets/TransparentBitmap.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace {

constexpr QRgb kMagenta = 0xFFFF00FFu;

QPixmap StripImage(int index) {
  static const QImage strip = WithTransparentColor(CCheckHeadCtrl::CheckImageStrip(), kMagenta);
  const int size = CCheckHeadCtrl::kImageSize;
  return QPixmap::fromImage(strip.copy(index * size, 0, size, size));
}

} // namespace

CCheckHeadCtrl::CCheckHeadCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setHighlightSections(false);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void CCheckHeadCtrl::SetCheckBoxMode(bool on) {
  checkBoxMode_ = on;
  viewport()->update();
}

void CCheckHeadCtrl::SetCheckImage(int index) {
  if (checkImage_ == index)
    return;
  checkImage_ = index;
  viewport()->update();
}

QImage CCheckHeadCtrl::CheckImageStrip() {
  const int size = kImageSize;
  QImage strip(3 * size, size, QImage::Format_RGB32);
  strip.fill(kMagenta);
  QPainter p(&strip);
  for (int image : {kImageEmpty, kImageTicked}) {
    const QRect box(image * size + 2, 2, 12, 12);
    p.fillRect(box, Qt::white);
    p.setPen(QColor(0x33, 0x33, 0x33));
    p.drawRect(box.adjusted(0, 0, -1, -1));
  }
  p.setPen(QPen(QColor(0x10, 0x10, 0x10), 2));
  const int x = kImageTicked * size;
  p.drawPolyline(QPolygon({QPoint(x + 4, 8), QPoint(x + 7, 11), QPoint(x + 12, 4)}));
  return strip;
}

void CCheckHeadCtrl::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const {
  QHeaderView::initStyleOptionForIndex(option, logicalIndex);
  if (checkBoxMode_ && logicalIndex == 0 && checkImage_ > 0)
    option->icon = QIcon(StripImage(checkImage_));
}
