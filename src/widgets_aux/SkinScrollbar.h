#pragma once
// What the two bitmap scroll bars of the skinned list share: they sit beside the list (children
// of its parent), keep a thumb position computed from the list's scroll position, and scroll the
// list with the mouse.
//
// Mouse: a press on an arrow scrolls nothing at once; after 250 ms of holding, the list scrolls one
// line every 50 ms, and the release over the arrow scrolls one more. Dragging the thumb scrolls the
// list to the thumb's place. A release elsewhere than on the thumb, without a thumb drag, pages
// towards the pointer. The timers run on the process clock.

#include "platform/TimerHost.h"
#include "widgets_aux/ScrollTrack.h"

#include <QPointer>
#include <QWidget>

class CSkinListCtrl;

class CSkinScrollbar : public QWidget, public TimerHost {
  Q_OBJECT

public:
  static constexpr UINT_PTR kFirstDelayTimer = 1;
  static constexpr UINT_PTR kRepeatTimer = 2;
  static constexpr UINT kFirstDelayMs = 250;
  static constexpr UINT kRepeatMs = 50;

  // The list whose scroll position the bar shows and changes.
  void SetList(CSkinListCtrl* list);
  CSkinListCtrl* GetList() const;

  // Takes the thumb position from the list and redraws.
  void UpdateThumbPosition();
  int ThumbPosition() const { return thumb_; }
  // The thumb is drawn only while the list can scroll that way.
  bool HasScrollRange() const;

  ScrollTrack Track() const;
  ScrollPart Hit(QPoint point) const;

protected:
  CSkinScrollbar(Qt::Orientation orientation, QWidget* parent);

  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void OnTimer(UINT_PTR id) override;

private:
  int Along(QPoint point) const;
  int ScrollPosition() const;
  int ScrollLimit() const;
  void ScrollLine(bool towardsHigh);
  void Step(ScrollStep step);
  void DragThumbTo(int pointer);

  const Qt::Orientation orientation_;
  int thumb_; // pixels from the bar's left (top) edge
  QPointer<CSkinListCtrl> list_;
  bool lowHeld_ = false;
  bool highHeld_ = false;
  bool thumbPressed_ = false;
  bool dragging_ = false;
};
