/*
 * Puts two skinned sibling widgets in place of the list's own scroll bars, while the hidden
 * QScrollBars remain the scroll model. Their value and range changes reach the skinned bars
 * through UpdateThumbs; clicks and drags on the skinned bars come back through Scroll and
 * ScrollPixels, which alter the same QScrollBars. The skinned bars are created once the list has a
 * parent, and the event handlers then pass on its moves, resizes, visibility and parent changes.
 * Painting lays the row stripes first and leaves the items to the base class.
 */
#include "widgets_aux/SkinListCtrl.h"

#include "foundation/WidgetHelpers.h"
#include "widgets/ColorRef.h"
#include "widgets/ControlWindow.h"
#include "widgets_aux/SkinHeaderCtrl.h"
#include "widgets_aux/SkinHorizontalScrollbar.h"
#include "widgets_aux/SkinVerticalScrollbar.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>

CSkinListCtrl::CSkinListCtrl(QWidget* parent) : ReportListCtrl(new CSkinHeaderCtrl, parent) {
  // AlwaysOff only hides the built-in bars; their QScrollBar objects still keep the value and
  // range used below.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Per-item mode makes the vertical scroll value a row number, which is why ScrollPixels divides
  // by the row height.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setAlternatingRowColors(false);
  QPalette colours = palette();
  colours.setColor(QPalette::Base, ColorRefToQColor(kOddRowColour));
  colours.setColor(QPalette::Text, Qt::black);
  setPalette(colours);
  for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
    connect(bar, &QScrollBar::valueChanged, this, &CSkinListCtrl::UpdateThumbs);
    connect(bar, &QScrollBar::rangeChanged, this, &CSkinListCtrl::UpdateThumbs);
  }
  Attach();
}

// The bars are children of the list's parent, so they would outlive the list. If the parent has
// already destroyed them, the QPointers are null and the deletes do nothing.
CSkinListCtrl::~CSkinListCtrl() {
  delete vertical_;
  delete horizontal_;
}

// The cast relies on the constructor handing a CSkinHeaderCtrl to ReportListCtrl.
CSkinHeaderCtrl* CSkinListCtrl::GetSkinHeader() const {
  return static_cast<CSkinHeaderCtrl*>(GetHeaderCtrl());
}

CSkinVerticalScrollbar* CSkinListCtrl::GetVerticalBar() const { return vertical_; }

CSkinHorizontalScrollbar* CSkinListCtrl::GetHorizontalBar() const { return horizontal_; }

// Does nothing without a parent or once the bars exist, so both the constructor and a parent
// change may call it.
void CSkinListCtrl::Attach() {
  QWidget* owner = parentWidget();
  if (!owner || vertical_)
    return;
  vertical_ = new CSkinVerticalScrollbar(owner);
  horizontal_ = new CSkinHorizontalScrollbar(owner);
  for (CSkinScrollbar* bar : {static_cast<CSkinScrollbar*>(vertical_.data()),
                              static_cast<CSkinScrollbar*>(horizontal_.data())}) {
    SetDlgCtrlID(bar, kBarCtrlId);
    bar->SetList(this);
    // isVisibleTo answers for the time when the owner is shown, so the bars get the right state
    // even while the owner is still hidden.
    bar->setVisible(isVisibleTo(owner));
  }
  PositionScrollBars();
}

bool CSkinListCtrl::event(QEvent* e) {
  if (e->type() == QEvent::ParentChange) {
    if (vertical_ && parentWidget()) {
      // setParent hides a widget, so the bars come back with the list's next showEvent.
      vertical_->setParent(parentWidget());
      horizontal_->setParent(parentWidget());
      PositionScrollBars();
    } else {
      Attach();
    }
  }
  return ReportListCtrl::event(e);
}

BOOL CSkinListCtrl::SetHeadings(const QString& spec) {
  setColumnCount(0);
  return InsertListColumns(spec, this);
}

void CSkinListCtrl::PositionScrollBars() {
  if (!vertical_)
    return;
  const QRect list = geometry();
  const int left = list.x(), top = list.y();
  const int right = left + list.width(), bottom = top + list.height();
  // The vertical bar runs on by one bar thickness to fill the corner. A 300 x 200 list at (10,20)
  // gives it (310,20) with size 12 x 212, and the horizontal bar (10,220) with size 301 x 12.
  vertical_->setGeometry(right, top, kBarThickness, (bottom - top) + kBarThickness);
  horizontal_->setGeometry(left, bottom, (right - left) + 1, kBarThickness);
  UpdateThumbs();
}

void CSkinListCtrl::UpdateThumbs() {
  if (vertical_)
    vertical_->UpdateThumbPosition();
  if (horizontal_)
    horizontal_->UpdateThumbPosition();
}

void CSkinListCtrl::resizeEvent(QResizeEvent* e) {
  ReportListCtrl::resizeEvent(e);
  PositionScrollBars();
}

void CSkinListCtrl::moveEvent(QMoveEvent* e) {
  ReportListCtrl::moveEvent(e);
  PositionScrollBars();
}

void CSkinListCtrl::showEvent(QShowEvent* e) {
  ReportListCtrl::showEvent(e);
  if (vertical_) {
    vertical_->show();
    horizontal_->show();
    PositionScrollBars();
  }
}

void CSkinListCtrl::hideEvent(QHideEvent* e) {
  ReportListCtrl::hideEvent(e);
  if (vertical_) {
    vertical_->hide();
    horizontal_->hide();
  }
}

int CSkinListCtrl::GetScrollPos(Qt::Orientation o) const {
  return (o == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar())->value();
}

int CSkinListCtrl::GetScrollLimit(Qt::Orientation o) const {
  return (o == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar())->maximum();
}

void CSkinListCtrl::Scroll(Qt::Orientation o, int step) {
  QScrollBar* bar = o == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
  switch (step) {
  case SB_LINEUP: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
  case SB_LINEDOWN: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
  case SB_PAGEUP: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
  case SB_PAGEDOWN: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
  default: break;
  }
}

void CSkinListCtrl::ScrollPixels(int dx, int dy) {
  if (dx)
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
  // The division drops the remainder: with rows of 18 pixels, dy = -40 moves two rows up and dy =
  // 10 moves nothing. An empty list has height 0 and is skipped.
  if (const int h = GetItemHeight(); dy && h > 0)
    verticalScrollBar()->setValue(verticalScrollBar()->value() + dy / h);
}

int CSkinListCtrl::GetItemHeight() const {
  QTreeWidgetItem* first = topLevelItem(0);
  return first ? visualItemRect(first).height() : 0;
}

int CSkinListCtrl::RowHeight() const {
  // Without items the rows below still get stripes of a text line's height.
  const int h = GetItemHeight();
  return h > 0 ? h : fontMetrics().height() + 4;
}

int CSkinListCtrl::GetCountPerPage() const { return viewport()->height() / RowHeight(); }

// Item 0's top goes negative as the list scrolls, which keeps the stripes with their rows: three
// rows of 18 scrolled away give top0 = -54, so row 3 starts at 0.
QRect CSkinListCtrl::RowBand(int row) const {
  QTreeWidgetItem* first = topLevelItem(0);
  const int top0 = first ? visualItemRect(first).top() : 0;
  const int h = RowHeight();
  return QRect(0, top0 + row * h, viewport()->width(), h);
}

void CSkinListCtrl::paintEvent(QPaintEvent* e) {
  {
    QPainter stripes(viewport());
    stripes.fillRect(viewport()->rect(), ColorRefToQColor(kOddRowColour));
    const int n = std::max(GetCountPerPage(), GetItemCount());
    // The extra row, i == n, covers the partly visible one at the bottom of the page.
    for (int i = 0; i <= n; ++i)
      stripes.fillRect(RowBand(i), ColorRefToQColor(RowColour(i)));
  }
  ReportListCtrl::paintEvent(e);
}
