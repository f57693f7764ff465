/*
 * Shows a check box in the first header section as that section's icon, and fills the strip after
 * the last section. The base class paints each section from the option that
 * initStyleOptionForIndex completes. CheckBoxRect builds the same option again to work out where
 * the icon lands, so the place it reports follows the drawing.
 */
#include "widgets/CheckHeadCtrl.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>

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

// The style's own check box on the header's palette, so that it looks like the rows' boxes.
QPixmap CCheckHeadCtrl::CheckBoxPicture() const {
  QPixmap picture(kImageSize, kImageSize);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  QStyleOptionButton box;
  box.initFrom(this);
  box.rect = picture.rect();
  // The three check states exclude one another, so all are cleared before one is set.
  box.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
  box.state |= checkImage_ == kImageTicked   ? QStyle::State_On
               : checkImage_ == kImagePartly ? QStyle::State_NoChange
                                             : QStyle::State_Off;
  style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);
  return picture;
}

void CCheckHeadCtrl::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const {
  QHeaderView::initStyleOptionForIndex(option, logicalIndex);
  // Must follow the base call, which sets the icon from the model and would overwrite this one.
  // The index is logical, so the box stays with column 0 even when sections are moved.
  if (checkBoxMode_ && logicalIndex == 0 && checkImage_ > 0) {
    option->icon = QIcon(CheckBoxPicture());
    option->iconAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  }
}

QRect CCheckHeadCtrl::CheckBoxRect() const {
  if (!checkBoxMode_ || count() == 0)
    return {};
  QStyleOptionHeader option;
  initStyleOption(&option);
  initStyleOptionForIndex(&option, 0);
  option.rect = QRect(sectionViewportPosition(0), 0, sectionSize(0), viewport()->height());
  const QRect label = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
  return QStyle::alignedRect(layoutDirection(), option.iconAlignment, QSize(kImageSize, kImageSize),
                             label);
}

void CCheckHeadCtrl::paintEvent(QPaintEvent* event) {
  QHeaderView::paintEvent(event);
  // The viewport x just after the last section: sections 300 wide in all, scrolled by 50, end at
  // 250, and a viewport of 400 leaves 150 pixels to fill.
  const int end = length() - offset();
  if (end >= viewport()->width())
    return;
  QPainter painter(viewport());
  QStyleOptionHeader blank;
  initStyleOption(&blank);
  blank.rect = QRect(end, 0, viewport()->width() - end, viewport()->height());
  blank.position = QStyleOptionHeader::End;
  style()->drawControl(QStyle::CE_HeaderSection, &blank, &painter, this);
}
