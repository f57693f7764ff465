/*
 * Stateless arithmetic for the scroll bars: a track made from the bar's length feeds the
 * conversions between thumb and scroll position, and a hit test supplies the part on which
 * StepOnRelease decides.
 */
#include "widgets_aux/ScrollTrack.h"

#include <QRect>

// Width 200 gives 25..149 and span 125, one more than the thumb's travel, so the scroll limit
// yields 150 and is clamped to 149.
ScrollTrack HorizontalTrack(int width) { return {25, width - 51, width - 75}; }

ScrollTrack VerticalTrack(int height) { return {36, height - 62, height - 98}; }

int ClampThumb(const ScrollTrack& track, int thumb) {
  if (thumb > track.highest)
    thumb = track.highest;
  if (thumb < track.lowest)
    thumb = track.lowest;
  return thumb;
}

int ThumbFromScroll(const ScrollTrack& track, int position, int limit) {
  if (limit <= 0)
    return ClampThumb(track, track.lowest);
  // With span 125, limit 50 and position 20 the ratio is 2.5 and the thumb lands at 50 + 25 = 75;
  // ScrollFromThumb turns 75 back into 20.
  const double ratio = double(track.span) / limit;
  return ClampThumb(track, int(ratio * position) + track.lowest);
}

std::optional<int> ScrollFromThumb(const ScrollTrack& track, int thumb, int limit) {
  if (limit <= 0 || track.span <= 0)
    return std::nullopt;
  const double ratio = double(track.span) / limit;
  return int((thumb - track.lowest) / ratio);
}

ScrollPart HorizontalHit(QPoint point, int width, int height, int thumb) {
  if (QRect(0, 0, kArrowLength, 20).contains(point))
    return ScrollPart::LowArrow;
  if (QRect(width - kArrowLength, 0, kArrowLength, 20).contains(point))
    return ScrollPart::HighArrow;
  if (QRect(thumb, 0, kThumbLength, 20).contains(point))
    return ScrollPart::Thumb;
  return QRect(0, 0, width, height).contains(point) ? ScrollPart::Channel : ScrollPart::Outside;
}

ScrollPart VerticalHit(QPoint point, int width, int height, int thumb) {
  if (QRect(0, 11, 12, kArrowLength).contains(point))
    return ScrollPart::LowArrow;
  // 37 is the arrow's 26 pixels plus the 11-pixel cap.
  if (QRect(0, height - 37, 12, kArrowLength).contains(point))
    return ScrollPart::HighArrow;
  if (QRect(0, thumb, 12, kThumbLength).contains(point))
    return ScrollPart::Thumb;
  return QRect(0, 0, width, height).contains(point) ? ScrollPart::Channel : ScrollPart::Outside;
}

ScrollStep StepOnRelease(const ScrollRelease& r) {
  if (r.part == ScrollPart::LowArrow && (r.anyArrowScrolls || r.lowHeld))
    return ScrollStep::LineLow;
  if (r.part == ScrollPart::HighArrow && (r.anyArrowScrolls || r.highHeld))
    return ScrollStep::LineHigh;
  if (r.part == ScrollPart::Thumb || r.dragged)
    return ScrollStep::None;
  // Compares with the thumb's low end; a pointer exactly there pages low.
  return r.thumb < r.pointer ? ScrollStep::PageHigh : ScrollStep::PageLow;
}
