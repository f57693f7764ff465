/*
 * Turns left-button presses and drags into hide-area records and guards the list with one event
 * that serves as a lock for all overlays. A press toggles the selection under the pointer and, if
 * a record is free, starts a rubber band that the release stores. Deleting just clears inUse; the
 * slot stays and is filled again later.
 */
#include "widgets_aux/OverlayStatic.h"

#include "platform/WinEvent.h"

#include <QMouseEvent>

namespace {

// "ArealistEvent": one auto-reset event for every overlay, signalled while the list is free.
WinEvent& AreaListEvent() {
  static WinEvent event(false, true);
  return event;
}

} // namespace

bool CanStoreHideArea(const std::vector<HIDEAREA>& areas) {
  if (int(areas.size()) < COverlayStatic::kMaxAreas)
    return true;
  for (const HIDEAREA& area : areas)
    if (!area.inUse)
      return true;
  return false;
}

bool StoreHideArea(std::vector<HIDEAREA>* areas, int left, int top, int right, int bottom) {
  // The selection and colour start at 0, so a reused record does not inherit them from the area it
  // held before.
  const HIDEAREA stored{1, 0, 0, left, top, right, bottom};
  if (int(areas->size()) < COverlayStatic::kMaxAreas) {
    areas->push_back(stored);
    return true;
  }
  for (HIDEAREA& area : *areas)
    if (!area.inUse) {
      area = stored;
      return true;
    }
  return false;
}

// With room for four records reserved, push_back never reallocates and pointers from GetAreaAt
// stay in place.
COverlayStatic::COverlayStatic(QWidget* parent) : QWidget(parent) { areas_.reserve(kMaxAreas); }

COverlayStatic::~COverlayStatic() {
  if (LockAreas()) {
    areas_.clear();
    UnlockAreas();
  }
}

bool COverlayStatic::LockAreas(DWORD timeoutMs) {
  return AreaListEvent().Wait(timeoutMs) == WAIT_OBJECT_0;
}

void COverlayStatic::UnlockAreas() { AreaListEvent().Set(); }

const HIDEAREA* COverlayStatic::GetAreaAt(int index) const {
  if (index >= 0 && index < int(areas_.size()))
    return &areas_[index];
  // A negative index releases the lock as well. After a null result the caller must not unlock
  // again; a loop that stops earlier must call UnlockAreas itself.
  UnlockAreas();
  return nullptr;
}

void COverlayStatic::DeleteSelectedAreas() {
  if (!LockAreas())
    return;
  for (HIDEAREA& area : areas_)
    if (area.selected)
      area.inUse = 0;
  UnlockAreas();
}

int COverlayStatic::ClearAreas() {
  if (!LockAreas())
    return 0;
  for (HIDEAREA& area : areas_)
    area.inUse = 0;
  UnlockAreas();
  return 1;
}

QPoint COverlayStatic::Confined(QPoint p) const {
  // Stands in for confining the cursor to the control during a drag.
  return QPoint(std::clamp(p.x(), 0, std::max(width() - 1, 0)),
                std::clamp(p.y(), 0, std::max(height() - 1, 0)));
}

void COverlayStatic::ToggleSelectionAt(QPoint point) {
  if (!LockAreas())
    return;
  // The loop does not stop at the first hit, so overlapping areas under the point are all toggled.
  for (HIDEAREA& area : areas_) {
    if (!area.Contains(point))
      continue;
    if (area.selected) {
      area.selected = 0;
    } else {
      area.selected = 1;
      area.colour = kSelectedColour;
    }
  }
  UnlockAreas();
}

void COverlayStatic::AddArea(const QRect& band) {
  if (!LockAreas())
    return;
  // QRect::right() is the last pixel inside, while a record's right is the first outside, hence
  // left + width: left 10 and width 5 give 15, covering 10..14.
  StoreHideArea(&areas_, band.left(), band.top(), band.left() + band.width(),
                band.top() + band.height());
  UnlockAreas();
}

void COverlayStatic::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return;
  const QPoint point = event->position().toPoint();
  // Only the user-interface thread changes the list, so it may look without the lock.
  if (CanStoreHideArea(areas_)) {
    rubberBand_ = QRect(point, QSize(0, 0));
    anchor_ = point;
    dragging_ = true;
  }
  ToggleSelectionAt(point);
}

void COverlayStatic::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_)
    return;
  const QPoint p = Confined(event->position().toPoint());
  // Works for a drag in any direction: anchor (50, 40) and pointer (20, 60) give the corner (20,
  // 40) and the size 30 x 20.
  rubberBand_ = QRect(QPoint(std::min(anchor_.x(), p.x()), std::min(anchor_.y(), p.y())),
                      QSize(std::abs(p.x() - anchor_.x()), std::abs(p.y() - anchor_.y())));
}

void COverlayStatic::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_)
    return;
  dragging_ = false;
  if (rubberBand_.width() < kMinAreaSize || rubberBand_.height() < kMinAreaSize)
    return;
  AddArea(rubberBand_);
  rubberBand_ = QRect();
}
