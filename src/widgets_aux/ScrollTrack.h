#pragma once
// The arithmetic of the skinned list's bitmap scroll bars, along the bar: the thumb (26 pixels)
// runs between the two arrows, and its position maps linearly onto the list's scroll position.
// Horizontal bar of width w: thumb 25..w - 51, span w - 75. Vertical bar of height h (with its
// 11-pixel caps): thumb 36..h - 62, span h - 98.

#include <QPoint>

#include <optional>

struct ScrollTrack {
  int lowest;  // the thumb's position at scroll position 0
  int highest; // its position at the scroll limit
  int span;    // the pixels that the whole scroll range covers
};

ScrollTrack HorizontalTrack(int width);
ScrollTrack VerticalTrack(int height);

inline constexpr int kThumbLength = 26;
inline constexpr int kArrowLength = 26;

// Past the far end goes to the highest position, then below the lowest to the lowest.
int ClampThumb(const ScrollTrack& track, int thumb);
// The thumb's position for a scroll position; the lowest when the list cannot scroll.
int ThumbFromScroll(const ScrollTrack& track, int position, int limit);
// The scroll position that a thumb dragged to the given position asks for (not clamped to the
// list's range); none when the list cannot scroll or the bar is too short to move its thumb.
std::optional<int> ScrollFromThumb(const ScrollTrack& track, int thumb, int limit);

enum class ScrollPart { Outside, LowArrow, HighArrow, Thumb, Channel };

// What lies under a point of a bar of the given length (the arrows and the thumb are hit 20
// pixels across, wider than the bar). Arrows win over the thumb where they meet.
ScrollPart HorizontalHit(QPoint point, int width, int height, int thumb);
ScrollPart VerticalHit(QPoint point, int width, int height, int thumb);

enum class ScrollStep { None, LineLow, LineHigh, PageLow, PageHigh };

// What the release of the button does. Over an arrow the list scrolls a line that way: over any
// arrow for the horizontal bar (anyArrowScrolls), only over the held one for the vertical bar. A
// release elsewhere but not on the thumb, when no thumb drag took place, pages towards the pointer.
struct ScrollRelease {
  ScrollPart part;
  bool lowHeld;
  bool highHeld;
  bool anyArrowScrolls;
  bool dragged;
  int thumb;
  int pointer; // along the bar
};
ScrollStep StepOnRelease(const ScrollRelease& release);
