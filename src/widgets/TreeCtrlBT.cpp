/*
 * Paints the whole tree into an off-screen image and copies that to the viewport. Item bitmaps
 * live beside the tree in items_, keyed by item pointer, so model signals must drop a record
 * before its item goes. Mouse events set hover_, and paintEvent walks the visible rows from the
 * top, takes each row's place from TextRect and hands it to PaintItem. The button images stay
 * null, and are not drawn, until LoadButtonImages succeeds.
 */
#include "widgets/TreeCtrlBT.h"

#include "widgets/PaintHelpers.h"
#include "widgets/TransparentBitmap.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

constexpr int kDataRole = Qt::UserRole;
constexpr QRgb kMagenta = 0xFFFF00FFu;
const QColor kSeparator(235, 235, 235);
const QColor kHoverBand(238, 238, 238);
const QColor kGroupBandEnd(196, 220, 247);
const QColor kSelectedTop(181, 219, 250);
const QColor kSelectedBottom(34, 151, 250);

class RowHeightDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The fixed height comes back to TextRect and PaintItem through visualItemRect; the width stays
  // the one the base delegate works out.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), CTreeCtrlBT::kItemHeight};
  }
};

QFont ArialFont(int weight) {
  QFont font("Arial");
  font.setPixelSize(12);
  font.setWeight(QFont::Weight(weight));
  font.setStyleHint(QFont::SansSerif, QFont::PreferQuality);
  return font;
}

// An 11 x 11 box with a plus (collapsed) or a minus (expanded) on magenta.
QImage BuiltInButton(bool expanded) {
  const int size = CTreeCtrlBT::kButtonSize;
  QImage image(size, size, QImage::Format_RGB32);
  image.fill(kMagenta);
  QPainter p(&image);
  p.fillRect(0, 0, size, size, QColor(0x80, 0x80, 0x80));
  p.fillRect(1, 1, size - 2, size - 2, Qt::white);
  // With size 11 the bar covers x 3 to 7 at y 5, and the plus adds the same bar upright at x 5,
  // inside a grey frame one pixel wide.
  p.fillRect(3, size / 2, size - 6, 1, Qt::black);
  if (!expanded)
    p.fillRect(size / 2, 3, 1, size - 6, Qt::black);
  return image;
}

} // namespace

CTreeCtrlBT::CTreeCtrlBT(QWidget* parent)
    : QTreeWidget(parent), boldFont_(ArialFont(700)), normalFont_(ArialFont(400)) {
  setHeaderHidden(true);
  setUniformRowHeights(true);
  setItemDelegate(new RowHeightDelegate(this));
  setMouseTracking(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // The signal comes while the items still exist, so itemFromIndex can still resolve them. After
  // the removal the map would be left with dangling keys.
  connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex& parent, int first, int last) {
            for (int row = first; row <= last; ++row)
              Forget(itemFromIndex(model()->index(row, 0, parent)));
          });
  connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    items_.clear();
    hover_ = nullptr;
  });
}

// The base class removes the items after these members are gone: stop listening first.
CTreeCtrlBT::~CTreeCtrlBT() { disconnect(model(), nullptr, this, nullptr); }

// A removed item takes its record along, so a later item at the same address starts clean.
void CTreeCtrlBT::Forget(QTreeWidgetItem* item) {
  if (!item)
    return;
  // The model reports just the top rows of a removed branch, so the records of the children are
  // dropped by recursion.
  for (int i = 0; i < item->childCount(); ++i)
    Forget(item->child(i));
  items_.erase(item);
  if (hover_ == item)
    hover_ = nullptr;
}

BOOL CTreeCtrlBT::LoadButtonImages() {
  return LoadButtonImages(BuiltInButton(false), BuiltInButton(true));
}

BOOL CTreeCtrlBT::LoadButtonImages(const QImage& collapsed, const QImage& expanded) {
  // Both images are checked before either is stored, so a refusal leaves the present pair in
  // place.
  if (collapsed.isNull() || expanded.isNull() || collapsed.size() != expanded.size())
    return FALSE;
  buttons_[0] = WithTransparentColor(collapsed, kMagenta);
  buttons_[1] = WithTransparentColor(expanded, kMagenta);
  return TRUE;
}

QTreeWidgetItem* CTreeCtrlBT::AppendItem(const QString& text, QTreeWidgetItem* parent) {
  // The item has no owner until it is attached; from then on the tree deletes it.
  auto* item = new QTreeWidgetItem(QStringList{text});
  if (parent)
    parent->addChild(item);
  else
    addTopLevelItem(item);
  return item;
}

QTreeWidgetItem* CTreeCtrlBT::InsertBitmapItem(const QString& text, const QString& bitmapPath,
                                               QTreeWidgetItem* parent, COLORREF colour,
                                               UINT_PTR itemData) {
  QTreeWidgetItem* item = AppendItem(text, parent);
  // A path without a file is no failure: the item gets its data but no record, and SetItemBitmap
  // will then refuse it.
  if (QFileInfo(bitmapPath).isFile()) {
    const QImage bitmap(bitmapPath);
    if (bitmap.isNull())
      return nullptr;
    items_[item] = std::make_unique<ItemBitmap>(ItemBitmap{item, bitmap, colour});
  }
  SetItemData(item, itemData);
  return item;
}

QTreeWidgetItem* CTreeCtrlBT::InsertResourceBitmapItem(const QString& text, QTreeWidgetItem* parent,
                                                       const QImage& bitmap, COLORREF colour,
                                                       UINT_PTR itemData) {
  QTreeWidgetItem* item = AppendItem(text, parent);
  if (bitmap.isNull())
    return nullptr;
  items_[item] = std::make_unique<ItemBitmap>(ItemBitmap{item, bitmap, colour});
  SetItemData(item, itemData);
  return item;
}

const CTreeCtrlBT::ItemBitmap* CTreeCtrlBT::FindItemBitmap(QTreeWidgetItem* item) const {
  auto it = items_.find(item);
  return it == items_.end() ? nullptr : it->second.get();
}

BOOL CTreeCtrlBT::SetItemBitmap(QTreeWidgetItem* item, const QImage& bitmap) {
  auto it = items_.find(item);
  if (it == items_.end() || bitmap.isNull())
    return FALSE;
  it->second->bitmap = bitmap;
  viewport()->update();
  return TRUE;
}

BOOL CTreeCtrlBT::SetItemBitmap(QTreeWidgetItem* item, const QString& path) {
  // A file that does not decode gives a null image, which the other overload answers with FALSE.
  return QFileInfo(path).isFile() && SetItemBitmap(item, QImage(path));
}

UINT_PTR CTreeCtrlBT::GetItemData(QTreeWidgetItem* item) const {
  return item ? UINT_PTR(item->data(0, kDataRole).toULongLong()) : 0;
}

void CTreeCtrlBT::SetItemData(QTreeWidgetItem* item, UINT_PTR data) {
  if (item)
    item->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
}

bool CTreeCtrlBT::IsGroupRow(QTreeWidgetItem* item) const {
  // TextRect picks the bold font by the parent alone, so a nested item with children is a group
  // row in normal weight.
  return item && (item->childCount() > 0 || !item->parent());
}

QRect CTreeCtrlBT::TextRect(QTreeWidgetItem* item) const {
  const QRect cell = visualItemRect(item);
  if (cell.isEmpty())
    return {};
  const QFont& font = item->parent() ? normalFont_ : boldFont_;
  // The width covers the text alone; PaintItem moves the rectangle to the right when a bitmap
  // comes first.
  const int textWidth = QFontMetrics(font).horizontalAdvance(item->text(0)) + 4;
  return QRect(cell.left(), cell.top(), textWidth, cell.height());
}

void CTreeCtrlBT::RefreshGeometry() {
  client_ = viewport()->rect();
  // Scrolled content starts left of the viewport. A client 200 wide with a scroll range of 50,
  // scrolled to its end, gives contentX_ -50 and contentWidth_ 250, so the bands still reach x
  // 199.
  contentX_ = -horizontalScrollBar()->value();
  contentWidth_ = std::max(client_.width(), client_.width() + horizontalScrollBar()->maximum());
}

void CTreeCtrlBT::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  RefreshGeometry();
}

void CTreeCtrlBT::PaintItem(QPainter* p, QTreeWidgetItem* item, QRect text) const {
  const bool group = IsGroupRow(item);
  // The band is one pixel shorter than the row and leaves the bottom line to the separator: 24 of
  // 25 pixels.
  const QRect row(contentX_, text.top(), contentWidth_, text.height() - 1);
  if (separatorLines_)
    p->fillRect(row.left(), text.bottom(), row.width(), 1, kSeparator);

  if (group) {
    if (groupGradient_)
      FillGradient(p, row, groupBand_, kGroupBandEnd, Qt::Horizontal);
    else if (item == hover_)
      p->fillRect(row, kHoverBand);
    const QImage& button = buttons_[item->isExpanded() ? 1 : 0];
    if (!button.isNull())
      p->drawImage(text.left() - kItemGap - button.width(),
                   text.top() + (text.height() - button.height()) / 2, button);
  } else if (item->isSelected()) {
    FillGradient(p, row, kSelectedTop, kSelectedBottom, Qt::Vertical);
  } else if (item == hover_) {
    p->fillRect(row, kHoverBand);
  }

  if (const ItemBitmap* record = FindItemBitmap(item); record && !record->bitmap.isNull()) {
    // White is keyed out of a copy at each paint, so the record keeps its pixels as they were
    // given.
    const QImage bitmap = WithTransparentColor(record->bitmap, 0xFFFFFFFFu);
    p->drawImage(text.left(), text.top() + (text.height() - bitmap.height()) / 2, bitmap);
    text.translate(bitmap.width() + kItemGap, 0);
  }

  const QFont& font = item->parent() ? normalFont_ : boldFont_;
  p->setFont(font);
  // A group row without the gradient sets no pen and draws with the painter's current one;
  // paintEvent starts with textColour_.
  if (!group)
    p->setPen(textColour_);
  else if (groupGradient_)
    p->setPen(groupTextColour_);
  text.setRight(client_.right());
  // With a row of 25 pixels and a font 15 high, the text starts 1 + (24 - 15) / 2 = 5 pixels down.
  // The arguments use the old top, since they are evaluated before setTop changes it.
  text.setTop(text.top() + 1 + (text.height() - 1 - QFontMetrics(font).height()) / 2);
  p->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, item->text(0));
}

void CTreeCtrlBT::paintEvent(QPaintEvent*) {
  RefreshGeometry();
  // A new QImage has undefined pixels, so the background has to cover the whole buffer. The inner
  // block ends the painter before the buffer is drawn to the viewport.
  QImage buffer(client_.size(), QImage::Format_RGB32);
  {
    QPainter p(&buffer);
    if (!background_.isNull())
      p.drawImage(client_, background_);
    else
      p.fillRect(client_, Qt::white); // a fresh memory context paints on white
    p.setPen(textColour_);
    for (QTreeWidgetItem* item = itemAt(0, 0); item; item = itemBelow(item)) {
      const QRect text = TextRect(item);
      if (text.isEmpty())
        continue;
      // Rows come from top to bottom, so the first one below the viewport ends the walk.
      if (text.top() >= client_.bottom() + 1)
        break;
      PaintItem(&p, item, text);
    }
  }
  QPainter(viewport()).drawImage(0, 0, buffer);
}

void CTreeCtrlBT::mouseMoveEvent(QMouseEvent* event) {
  QTreeWidget::mouseMoveEvent(event);
  lastMouse_ = event->position().toPoint();
  QTreeWidgetItem* item = itemAt(lastMouse_);
  // Moving over empty space keeps the last hover_, and moving within one row causes no repaint.
  if (item && item != hover_) {
    hover_ = item;
    viewport()->update();
  }
}

void CTreeCtrlBT::leaveEvent(QEvent* event) {
  QTreeWidget::leaveEvent(event);
  // The update only schedules a paint, so hover_ is already null when the row is drawn again.
  // TextRect needs a live item here, which Forget ensures by clearing hover_ on removal.
  if (hover_) {
    const QRect text = TextRect(hover_);
    viewport()->update(QRect(contentX_, text.top(), contentWidth_, text.height()));
  }
  hover_ = nullptr;
}
