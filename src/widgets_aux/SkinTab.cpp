/*
 * Draws a strip of bitmap tabs and tracks which one is hot and which is selected. SetTabCount
 * comes first, because it makes the slots that hold the rectangles, images and icons, and calling
 * it again empties them. Mouse events find their tab with SkinTabAt, change the hot or selected
 * index and ask for a repaint, which composes the tabs on a copy of the saved background.
 */
#include "widgets_aux/SkinTab.h"

#include "widgets/ControlWindow.h"
#include "widgets/TransparentBitmap.h"
#include "widgets_aux/NumberedResources.h"

#include <QMouseEvent>
#include <QPainter>

int SkinTabAt(const std::vector<QRect>& tabs, QPoint point) {
  for (size_t i = 0; i < tabs.size(); ++i)
    if (tabs[i].contains(point))
      return int(i);
  return -1;
}

QPoint SkinTabIconPosition(const QRect& tab) {
  return QPoint((tab.width() - 23) / 2, tab.top() + 2);
}

CSkinTab::CSkinTab(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true); // a static control that notifies: it sees the mouse
}

void CSkinTab::SetTabCount(int count) {
  tabs_.assign(std::max(count, 0), Tab{});
  // Old indexes could point past the new tabs, so both go back to none.
  selected_ = hot_ = -1;
  update();
}

void CSkinTab::SetTabRect(int index, int left, int top, int right, int bottom) {
  // QRect built from two points includes the second one, hence the - 1: left 10 and right 60 give
  // x from 10 to 59, a width of 50.
  if (Valid(index))
    tabs_[index].rect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QRect CSkinTab::GetTabRect(int index) const { return Valid(index) ? tabs_[index].rect : QRect(); }

void CSkinTab::SetImages(int index, const QImage& normal, const QImage& hot,
                         const QImage& selected) {
  if (!Valid(index))
    return;
  auto keyed = [](const QImage& image) {
    // A null image stays null, which PaintTab takes as nothing to draw.
    return image.isNull() ? QImage() : WithTransparentColor(image, kTransparent);
  };
  tabs_[index].normal = keyed(normal);
  tabs_[index].hot = keyed(hot);
  tabs_[index].selected = keyed(selected);
  update();
}

void CSkinTab::SetTabBitmaps(int index, unsigned normalId, unsigned hotId, unsigned selectedId) {
  SetImages(index, LoadImageResource(ResourceKind::Bitmap, normalId),
            LoadImageResource(ResourceKind::Bitmap, hotId),
            LoadImageResource(ResourceKind::Bitmap, selectedId));
}

void CSkinTab::LoadTabBitmaps(int index, const QString& normal, const QString& hot,
                              const QString& selected) {
  SetImages(index, QImage(normal), QImage(hot), QImage(selected));
}

void CSkinTab::SetTabIcon(int index, const QString& file) {
  if (!Valid(index))
    return;
  const QImage icon(file);
  tabs_[index].icon = icon.isNull() ? QImage()
                                    : icon.scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation);
  update();
}

std::vector<QRect> CSkinTab::Rects() const {
  std::vector<QRect> rects;
  for (const Tab& tab : tabs_)
    rects.push_back(tab.rect);
  return rects;
}

void CSkinTab::TakeSnapshot() {
  snapshot_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
  snapshot_.fill(Qt::transparent);
  // Renders only the parent's background within the strip's area. Drawing the children as well
  // would bring in this strip and start painting it from inside its own paint event.
  if (QWidget* owner = parentWidget())
    owner->render(&snapshot_, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
  snapshotTaken_ = true;
}

void CSkinTab::PaintTab(QPainter* p, const Tab& tab, const QImage& image) const {
  // The image is drawn unscaled from the tab's top left corner and cut to the tab's size plus the
  // overhang: a tab 20 high shows up to 24 image rows.
  if (!image.isNull())
    p->drawImage(tab.rect.topLeft(), image,
                 QRect(0, 0, tab.rect.width(), tab.rect.height() + kImageOverhang));
  if (!tab.icon.isNull())
    p->drawImage(SkinTabIconPosition(tab.rect), tab.icon);
}

void CSkinTab::paintEvent(QPaintEvent*) {
  if (!snapshotTaken_)
    TakeSnapshot();
  // The copy shares its pixels until the painter first writes to it, so snapshot_ stays unpainted
  // for the next repaint.
  QImage buffer = snapshot_;
  {
    QPainter p(&buffer);
    for (int i = GetTabCount() - 1; i >= 0; --i) // lower indexes lie on top
      PaintTab(&p, tabs_[i], i == hot_ ? tabs_[i].hot : tabs_[i].normal);
    // The selected tab is painted a second time, after the loop, so that it covers its neighbours
    // whatever its index.
    if (Valid(selected_))
      PaintTab(&p, tabs_[selected_], tabs_[selected_].selected);
  }
  QPainter(this).drawImage(0, 0, buffer);
}

void CSkinTab::mouseMoveEvent(QMouseEvent* event) {
  const int tab = SkinTabAt(Rects(), event->position().toPoint());
  if (tab >= 0 && tab != hot_) {
    hot_ = tab;
    update();
  }
}

void CSkinTab::leaveEvent(QEvent*) {
  hot_ = -1;
  update();
}

void CSkinTab::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return;
  const int tab = SkinTabAt(Rects(), event->position().toPoint());
  // A click in a gap or on the selected tab posts no message.
  if (tab < 0 || tab == selected_)
    return;
  selected_ = tab;
  update();
  PostToParent(this, WM_SKINTAB_SELCHANGE, 0, tab);
}
