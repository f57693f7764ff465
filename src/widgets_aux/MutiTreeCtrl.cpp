/*
 * Each item keeps its mark as a number in a data role of column 0; the delegate reads that role to
 * paint, and mouse and keyboard input change it. Both inputs go through Toggle to SetCheckState,
 * which writes the item, pushes the state down its subtree and then works out the ancestors.
 * Painting and hit testing share markRect, so a click counts exactly where the mark is drawn.
 */
#include "widgets_aux/MutiTreeCtrl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kStateRole = Qt::UserRole + 0x30;
constexpr int kMarkGap = 2;

// Centres the mark on the row. A row 18 pixels high at top 0 has its centre at 8, so the mark
// starts at 8 - 8 + 1 = 1 and covers 1..16, with one pixel free above and below.
QRect markRect(const QRect& item) {
  return QRect(item.left() + 1, item.center().y() - CMutiTreeCtrl::kMarkSize / 2 + 1,
               CMutiTreeCtrl::kMarkSize, CMutiTreeCtrl::kMarkSize);
}

QImage defaultMark(int state) {
  QImage image(CMutiTreeCtrl::kMarkSize, CMutiTreeCtrl::kMarkSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect box(1, 1, 13, 13);
  p.fillRect(box, Qt::white);
  p.setPen(QColor(60, 60, 60));
  p.drawRect(box.adjusted(0, 0, -1, -1));
  if (state == kCheckPartly)
    p.fillRect(box.adjusted(3, 3, -3, -3), QColor(90, 90, 90));
  if (state == kCheckOn) {
    p.setPen(QPen(QColor(20, 20, 20), 2));
    p.drawPolyline(QPolygon({{4, 7}, {6, 10}, {11, 4}}));
  }
  return image;
}

// Draws the mark before the item's own icon and text.
class MarkDelegate : public QStyledItemDelegate {
public:
  explicit MarkDelegate(CMutiTreeCtrl* tree) : QStyledItemDelegate(tree), tree_(tree) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const int state = index.column() == 0 ? index.data(kStateRole).toInt() : kCheckNone;
    if (state == kCheckNone) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    painter->drawImage(markRect(option.rect), tree_->StateImage(state));
    // The option is const, so a copy gives up 16 + 2 = 18 pixels on the left, and the base class
    // lays out icon and text in what remains.
    QStyleOptionViewItem rest = option;
    rest.rect.setLeft(option.rect.left() + CMutiTreeCtrl::kMarkSize + kMarkGap);
    QStyledItemDelegate::paint(painter, rest, index);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    return QSize(size.width() + CMutiTreeCtrl::kMarkSize + kMarkGap,
                 std::max(size.height(), CMutiTreeCtrl::kMarkSize + 2));
  }

private:
  CMutiTreeCtrl* tree_;
};

} // namespace

// Partly checked becomes checked, so two toggles from there end at unchecked, not back at partly.
int ToggledCheckState(int state) { return state == kCheckOn ? kCheckOff : kCheckOn; }

CMutiTreeCtrl::CMutiTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setItemDelegate(new MarkDelegate(this));
}

void CMutiTreeCtrl::SetStateImageList(const QList<QImage>& images) {
  images_ = images;
  viewport()->update();
}

QImage CMutiTreeCtrl::StateImage(int state) const {
  // The fallback is per state: a short list or a null image at one index brings the plain box for
  // that state alone.
  if (state > 0 && state < images_.size() && !images_[state].isNull())
    return images_[state];
  return defaultMark(state);
}

int CMutiTreeCtrl::GetCheckState(const QTreeWidgetItem* item) const {
  // A null item and an item without stored data both read as 0, so callers can test currentItem()
  // or topLevelItem(0) without a null check.
  return item ? item->data(0, kStateRole).toInt() : kCheckNone;
}

void CMutiTreeCtrl::SetState(QTreeWidgetItem* item, int state) {
  item->setData(0, kStateRole, state);
}

void CMutiTreeCtrl::SetCheckState(QTreeWidgetItem* item, int state) {
  if (!item || state < kCheckNone || state > kCheckOn)
    return;
  SetState(item, state);
  // Setting state 0 removes the mark from this item alone; subtree and ancestors keep theirs.
  if (state >= kCheckOff) {
    ApplyToSubtree(item, state);
    UpdateAncestors(item, state);
  }
}

void CMutiTreeCtrl::ApplyToSubtree(QTreeWidgetItem* item, int state) {
  for (int i = 0; i < item->childCount(); ++i) {
    QTreeWidgetItem* child = item->child(i);
    if (GetCheckState(child) != kCheckNone)
      SetState(child, state);
    // The descent also goes through an unmarked child, so marked items below it still get the
    // state.
    ApplyToSubtree(child, state);
  }
}

// Climbs while the siblings agree. Checking A beside an unchecked B finds 1 against 3: the parent
// and its marked ancestors become partly checked and the walk ends, since nothing higher can be
// uniform. With B checked too, the parent becomes 3 and is then compared with its own siblings.
// Unmarked siblings are ignored, and an unmarked parent is passed over without being written.
void CMutiTreeCtrl::UpdateAncestors(QTreeWidgetItem* item, int state) {
  for (QTreeWidgetItem* current = item; QTreeWidgetItem* parent = current->parent();
       current = parent) {
    for (int i = 0; i < parent->childCount(); ++i) {
      const int sibling = GetCheckState(parent->child(i));
      if (parent->child(i) != current && sibling != kCheckNone && sibling != state) {
        for (QTreeWidgetItem* a = parent; a; a = a->parent())
          if (GetCheckState(a) != kCheckNone)
            SetState(a, kCheckPartly);
        return;
      }
    }
    if (GetCheckState(parent) != kCheckNone)
      SetState(parent, state);
  }
}

void CMutiTreeCtrl::Toggle(QTreeWidgetItem* item) {
  if (GetCheckState(item) != kCheckNone)
    SetCheckState(item, ToggledCheckState(GetCheckState(item)));
}

void CMutiTreeCtrl::CheckCaretItem() {
  if (QTreeWidgetItem* item = currentItem(); GetCheckState(item) != kCheckNone)
    SetCheckState(item, kCheckOn);
}

void CMutiTreeCtrl::UncheckRootItem() {
  if (QTreeWidgetItem* root = topLevelItem(0); GetCheckState(root) != kCheckNone)
    SetCheckState(root, kCheckOff);
}

QRect CMutiTreeCtrl::StateIconRect(QTreeWidgetItem* item) const {
  if (GetCheckState(item) == kCheckNone)
    return {};
  const QRect rect = visualRect(indexFromItem(item, 0));
  return rect.isValid() ? markRect(rect) : QRect();
}

void CMutiTreeCtrl::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  QTreeWidgetItem* item = itemAt(pos);
  // Recorded for any button, so a right click on the mark is reported too, though the left button
  // alone toggles. The toggle runs before the base class, whose selection signals therefore find
  // the new state.
  lastHitOnIcon_ = item && StateIconRect(item).contains(pos);
  if (lastHitOnIcon_ && event->button() == Qt::LeftButton)
    Toggle(item);
  QTreeWidget::mousePressEvent(event);
}

void CMutiTreeCtrl::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space) {
    QTreeWidget::keyPressEvent(event);
    return;
  }
  // The space key is not passed on, so the base class's own handling of it does not run.
  if (QTreeWidgetItem* item = currentItem())
    Toggle(item);
}
