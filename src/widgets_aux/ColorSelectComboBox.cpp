/*
 * Paints combo box items as a shaded colour swatch followed by text. The drop-down list, through
 * ColorItemDelegate, and the closed box, through paintEvent, both end in DrawItem, so they look
 * alike. DrawItem takes its geometry from ColorSwatchRect and ColorStripSegments, and its colours
 * from ColorItemColours and the colours_ table that AddColor fills by index.
 */
#include "widgets_aux/ColorSelectComboBox.h"

#include "widgets/PaintHelpers.h"
#include "widgets_aux/SysColors.h"
#include "widgets_aux/VerticalGradient.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kSwatchWidth = 30;
// Measured from the item's left edge. The swatch covers offsets 2 to 31, which leaves 7 pixels
// before the text.
constexpr int kTextIndent = 39;
constexpr COLORREF kShadeStart = RGB(10, 10, 10);

class ColorItemDelegate : public QStyledItemDelegate {
public:
  explicit ColorItemDelegate(CColorSelectComboBox* box) : QStyledItemDelegate(box), box_(box) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool focus = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    box_->DrawItem(painter, option.rect, index.row(), focus);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(0, 20));
  }

private:
  CColorSelectComboBox* box_;
};

COLORREF complement(COLORREF c) {
  return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c));
}

} // namespace

QRect ColorSwatchRect(const QRect& item) {
  return QRect(QPoint(item.left() + 2, item.top() + 2),
               QPoint(item.left() + 2 + kSwatchWidth - 1, item.bottom() - 2));
}

// The segment width is rounded down. Five items give 30 / 4 = 7, so in a swatch from 2 to 31 four
// segments start at 2, 9, 16 and 23, and the last is cut to 30 and 31. Above 31 items the width is
// 0 and the result is empty.
std::vector<QRect> ColorStripSegments(const QRect& swatch, int count) {
  if (count < 2)
    return {swatch};
  const int width = kSwatchWidth / (count - 1);
  std::vector<QRect> segments;
  for (int i = 0, x = swatch.left(); i < count && x <= swatch.right() && width > 0; ++i, x += width)
    segments.push_back(QRect(QPoint(x, swatch.top()),
                             QPoint(std::min(x + width - 1, swatch.right()), swatch.bottom())));
  return segments;
}

ColorItemLook ColorItemColours(bool focus, bool disabled) {
  ColorItemLook look{QColorToColorRef(GetSysColor(COLOR_WINDOW)),
                     QColorToColorRef(GetSysColor(COLOR_WINDOWTEXT))};
  if (focus) {
    look.background = RGB(52, 52, 52);
    look.text = complement(look.text);
  }
  // Runs after the focus step, so a disabled item loses the complementary text colour too.
  if (disabled)
    look.text = QColorToColorRef(GetSysColor(COLOR_INACTIVECAPTIONTEXT));
  return look;
}

CColorSelectComboBox::CColorSelectComboBox(QWidget* parent) : QComboBox(parent) {
  // setItemDelegate takes no ownership; the delegate is freed as a child of the box, so its box_
  // pointer stays valid.
  setItemDelegate(new ColorItemDelegate(this));
}

// The table is by index: the new item's colour takes its index, and the colours of the items
// after it stay where they were.
int CColorSelectComboBox::AddColor(int position, const QString& text, COLORREF colour,
                                   UINT_PTR data) {
  const int index = position < 0 || position > count() ? count() : position;
  insertItem(index, text, QVariant::fromValue<qulonglong>(data));
  // insertItem has already raised count() here. The table grows but does not shrink, and new slots
  // start out white.
  colours_.resize(std::max(colours_.size(), size_t(count() + 1)), RGB(255, 255, 255));
  colours_[size_t(index)] = colour;
  return index;
}

COLORREF CColorSelectComboBox::ItemColor(int index) const {
  return index >= 0 && size_t(index) < colours_.size() ? colours_[index] : RGB(255, 255, 255);
}

void CColorSelectComboBox::DrawItem(QPainter* p, const QRect& rect, int index, bool focus) const {
  const bool disabled = !isEnabled();
  const ColorItemLook look = ColorItemColours(focus, disabled);
  const COLORREF grey = QColorToColorRef(GetSysColor(COLOR_INACTIVECAPTIONTEXT));
  auto swatchColour = [&](int i) { return disabled ? grey : ItemColor(i); };
  p->fillRect(rect, ColorRefToQColor(look.background));
  if (focus) {
    p->setPen(QPen(ColorRefToQColor(look.text), 1, Qt::DotLine));
    // A one-pixel drawRect outline falls one pixel beyond the right and bottom of its rectangle,
    // hence the -1.
    p->drawRect(rect.adjusted(0, 0, -1, -1));
  }
  const QRect swatch = ColorSwatchRect(rect);
  // Item 0 stands for the whole list: segment i takes the colour of item i, beginning with its
  // own.
  if (index == 0) {
    const std::vector<QRect> segments = ColorStripSegments(swatch, count());
    for (size_t i = 0; i < segments.size(); ++i)
      FillVerticalGradient(p, segments[i], kShadeStart, swatchColour(int(i)));
  } else {
    FillVerticalGradient(p, swatch, kShadeStart, swatchColour(index));
  }
  p->setPen(ColorRefToQColor(look.text));
  p->drawText(rect.adjusted(kTextIndent, 0, 0, 0),
              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, itemText(index));
}

void CColorSelectComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // The style draws the frame and the arrow, while the text comes from DrawItem, so it is taken
  // out of the option.
  option.currentText.clear();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (currentIndex() < 0)
    return;
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  DrawItem(&painter, field, currentIndex(), hasFocus());
}
