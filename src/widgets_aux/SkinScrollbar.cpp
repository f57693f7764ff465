/*
 * Turns mouse input on a bar into scroll calls on its list, and the list's scroll state back into
 * a thumb position. A press records which part is held, moves drag the thumb, timers repeat a held
 * arrow, and the release makes the last step and clears the flags. Without a list, position and
 * limit read as 0 and nothing scrolls.
 */
#include "widgets_aux/SkinScrollbar.h"

#include "widgets_aux/SkinListCtrl.h"

#include <QMouseEvent>

CSkinScrollbar::CSkinScrollbar(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), orientation_(orientation), thumb_(orientation == Qt::Horizontal ? 25 : 36) {}

void CSkinScrollbar::SetList(CSkinListCtrl* list) { list_ = list; }

CSkinListCtrl* CSkinScrollbar::GetList() const { return list_; }

ScrollTrack CSkinScrollbar::Track() const {
  return orientation_ == Qt::Horizontal ? HorizontalTrack(width()) : VerticalTrack(height());
}

ScrollPart CSkinScrollbar::Hit(QPoint point) const {
  return orientation_ == Qt::Horizontal ? HorizontalHit(point, width(), height(), thumb_)
                                        : VerticalHit(point, width(), height(), thumb_);
}

int CSkinScrollbar::Along(QPoint point) const {
  return orientation_ == Qt::Horizontal ? point.x() : point.y();
}

int CSkinScrollbar::ScrollPosition() const { return list_ ? list_->GetScrollPos(orientation_) : 0; }

int CSkinScrollbar::ScrollLimit() const { return list_ ? list_->GetScrollLimit(orientation_) : 0; }

bool CSkinScrollbar::HasScrollRange() const { return ScrollLimit() > 0; }

void CSkinScrollbar::UpdateThumbPosition() {
  thumb_ = ThumbFromScroll(Track(), ScrollPosition(), ScrollLimit());
  update();
}

void CSkinScrollbar::ScrollLine(bool towardsHigh) {
  if (list_)
    list_->Scroll(orientation_, towardsHigh ? SB_LINEDOWN : SB_LINEUP);
}

void CSkinScrollbar::Step(ScrollStep step) {
  if (!list_)
    return;
  switch (step) {
  case ScrollStep::LineLow: list_->Scroll(orientation_, SB_LINEUP); break;
  case ScrollStep::LineHigh: list_->Scroll(orientation_, SB_LINEDOWN); break;
  case ScrollStep::PageLow: list_->Scroll(orientation_, SB_PAGEUP); break;
  case ScrollStep::PageHigh: list_->Scroll(orientation_, SB_PAGEDOWN); break;
  case ScrollStep::None: break;
  }
}

void CSkinScrollbar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return;
  switch (Hit(event->position().toPoint())) {
  case ScrollPart::Thumb: thumbPressed_ = true; break;
  case ScrollPart::LowArrow:
    lowHeld_ = true;
    SetTimer(kFirstDelayTimer, kFirstDelayMs);
    break;
  case ScrollPart::HighArrow:
    highHeld_ = true;
    SetTimer(kFirstDelayTimer, kFirstDelayMs);
    break;
  default: break;
  }
}

// Centres the thumb on the pointer and scrolls by the difference between the target and the
// current position. Vertically that difference is in rows, so it is multiplied by the item height
// that ScrollPixels divides by again: 3 rows of 18 pixels go in as 54 and come out as 3.
void CSkinScrollbar::DragThumbTo(int pointer) {
  const int thumb = pointer - kThumbLength / 2;
  if (const std::optional<int> target = ScrollFromThumb(Track(), thumb, ScrollLimit()); target) {
    const int delta = *target - ScrollPosition();
    if (orientation_ == Qt::Horizontal)
      list_->ScrollPixels(delta, 0);
    else
      list_->ScrollPixels(0, delta * list_->GetItemHeight());
  }
  // Has to follow the scrolling: the list's valueChanged signal runs UpdateThumbPosition, which
  // would otherwise leave the thumb at the rounded scroll position instead of under the pointer.
  thumb_ = ClampThumb(Track(), thumb);
  update();
}

void CSkinScrollbar::mouseMoveEvent(QMouseEvent* event) {
  if (!thumbPressed_ || !list_)
    return;
  dragging_ = true;
  DragThumbTo(Along(event->position().toPoint()));
}

void CSkinScrollbar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return;
  // Puts the thumb back where the scroll position says, so the hit test below judges the release
  // against that place and not the dragged one.
  UpdateThumbPosition();
  KillTimer(kFirstDelayTimer);
  KillTimer(kRepeatTimer);
  const QPoint point = event->position().toPoint();
  // The horizontal bar scrolls for whichever arrow it is released over, the vertical one only
  // for the arrow that was held.
  Step(StepOnRelease({Hit(point), lowHeld_, highHeld_, orientation_ == Qt::Horizontal,
                      dragging_ || thumbPressed_, thumb_, Along(point)}));
  // Cleared only now, since StepOnRelease reads these flags.
  lowHeld_ = highHeld_ = thumbPressed_ = dragging_ = false;
}

// The first timer fires once and hands over to the faster repeat timer. Both stages check the held
// flags, so a tick after the release scrolls nothing.
void CSkinScrollbar::OnTimer(UINT_PTR id) {
  if (id == kFirstDelayTimer) {
    KillTimer(kFirstDelayTimer);
    if (lowHeld_ || highHeld_)
      SetTimer(kRepeatTimer, kRepeatMs);
  } else if (id == kRepeatTimer && (lowHeld_ || highHeld_)) {
    ScrollLine(highHeld_);
  }
}
