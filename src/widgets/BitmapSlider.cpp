/*
 * Draws a slider from bitmaps and turns mouse and keys into positions within a range. Pos2Pixel
 * and Pixel2Pos convert between a position and the thumb's centre along the track, both from the
 * same margins, thumb length and channel length. Dragging posts WM_BITMAPSLIDER_MOVING to the
 * parent, a release or a handled key posts WM_BITMAPSLIDER_MOVED, and SetPos posts nothing.
 * Painting composes channel, thumb and focus frame in a buffer and copies it to the widget in one
 * step.
 */
#include "widgets/BitmapSlider.h"

#include "widgets/ControlWindow.h"
#include "widgets/WidgetMessages.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cmath>

CBitmapSlider::CBitmapSlider(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

// Leaves position_ alone and does not repaint, so follow it with SetPos, which brings the position
// into the new range.
void CBitmapSlider::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
}

void CBitmapSlider::SetPos(int position) {
  // A worker thread (the colour reader of the video settings) sets positions too; the widget
  // takes them on its own thread.
  if (QThread::currentThread() != thread()) {
    // Returns before the position is taken; with the slider as context, Qt drops the queued call
    // if the slider is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, position] { SetPos(position); }, Qt::QueuedConnection);
    return;
  }
  position_ = std::max(std::min(position, maximum_), minimum_);
  update();
}

int CBitmapSlider::SetPageSize(int size) { return std::exchange(pageSize_, size); }

// The three files of a channel or thumb; an empty path gives a null image. False when a named
// file does not load.
bool CBitmapSlider::ReadFiles(const QString& normal, const QString& active, const QString& disabled,
                              std::array<QImage, 3>* images) {
  const QString paths[3] = {normal, active, disabled};
  for (int i = 0; i < 3; ++i) {
    (*images)[i] = paths[i].isEmpty() ? QImage() : QImage(paths[i]);
    if (!paths[i].isEmpty() && (*images)[i].isNull())
      return false;
  }
  return true;
}

BOOL CBitmapSlider::SetBitmapChannel(const QString& normal, const QString& active,
                                     const QString& disabled, BOOL transparent,
                                     COLORREF transparentColour, int x, int y) {
  std::array<QImage, 3> images;
  if (!ReadFiles(normal, active, disabled, &images)) {
    // A named file that fails to load removes the channel and gives FALSE, whereas an empty path
    // for the normal image removes it and gives TRUE.
    channel_ = {};
    return FALSE;
  }
  return SetBitmapChannel(images[0], images[1], images[2], transparent, transparentColour, x, y);
}

BOOL CBitmapSlider::SetBitmapThumb(const QString& normal, const QString& active,
                                   const QString& disabled, BOOL transparent,
                                   COLORREF transparentColour, int x, int y) {
  std::array<QImage, 3> images;
  if (!ReadFiles(normal, active, disabled, &images)) {
    thumb_ = {};
    return FALSE;
  }
  return SetBitmapThumb(images[0], images[1], images[2], transparent, transparentColour, x, y);
}

bool CBitmapSlider::LoadBitmaps(Bitmaps* set, const QImage& normal, const QImage& active,
                                const QImage& disabled, BOOL transparent, COLORREF colour, int x,
                                int y) {
  *set = {};
  if (normal.isNull())
    return false;
  // In the buffer's format once, so that painting copies nothing.
  constexpr QImage::Format format = QImage::Format_ARGB32_Premultiplied;
  set->normal = normal.convertToFormat(format);
  set->active = active.convertToFormat(format);
  set->disabled = disabled.convertToFormat(format);
  if (transparent) {
    set->normalMask = MakeTransparencyMask(&set->normal, colour, x, y);
    set->activeMask = MakeTransparencyMask(&set->active, colour, x, y);
    set->disabledMask = MakeTransparencyMask(&set->disabled, colour, x, y);
  }
  set->hasActive = !active.isNull();
  // A disabled image counts only beside an active one: normal and disabled alone are treated as
  // having neither.
  set->hasDisabled = set->hasActive && !disabled.isNull();
  set->transparent = transparent;
  set->loaded = true;
  return true;
}

BOOL CBitmapSlider::SetBitmapChannel(const QImage& normal, const QImage& active,
                                     const QImage& disabled, BOOL transparent,
                                     COLORREF transparentColour, int x, int y) {
  if (!LoadBitmaps(&channel_, normal, active, disabled, transparent, transparentColour, x, y))
    return TRUE; // no normal image: the channel is removed
  channelWidth_ = channel_.normal.width();
  channelHeight_ = channel_.normal.height();
  // The image fixes the size across the track and the widget the length along it: a horizontal
  // slider 300 wide with a 10 by 20 image becomes 300 by 20, and painting repeats the image along
  // the 300.
  if (fitToChannel_) {
    if (vertical_) {
      resize(channelWidth_, height());
      channelHeight_ = height();
    } else {
      resize(width(), channelHeight_);
      channelWidth_ = width();
    }
  }
  return TRUE;
}

BOOL CBitmapSlider::SetBitmapThumb(const QImage& normal, const QImage& active,
                                   const QImage& disabled, BOOL transparent,
                                   COLORREF transparentColour, int x, int y) {
  if (!LoadBitmaps(&thumb_, normal, active, disabled, transparent, transparentColour, x, y))
    return TRUE;
  thumbWidth_ = thumb_.normal.width();
  thumbHeight_ = thumb_.normal.height();
  // Without a channel image the track takes the widget's size at this moment, so give the widget
  // its size first.
  if (!channel_.loaded) {
    channelWidth_ = width();
    channelHeight_ = height();
  }
  return TRUE;
}

void CBitmapSlider::SetMargin(int left, int top, int right, int bottom) {
  marginLeft_ = left;
  marginTop_ = top;
  marginRight_ = right;
  marginBottom_ = bottom;
}

void CBitmapSlider::Enable(BOOL enable) {
  setEnabled(enable != FALSE);
  update();
}

void CBitmapSlider::DrawFocusRect(BOOL draw, BOOL redraw) {
  drawFocusRect_ = draw != FALSE;
  if (redraw)
    update();
}

void CBitmapSlider::SetSliderCursor(const QCursor& cursor) { setCursor(cursor); }

// The distance the thumb's centre can travel: a channel of 200 with margins of 5 and a thumb of 20
// leaves 200 - 5 - 20 - 5 = 170.
int CBitmapSlider::TrackLength() const {
  return ChannelLength() - FarMargin() - ThumbLength() - NearMargin();
}

// A slider without a range or a track has no thumb place of its own: the thumb stays at the start.
int CBitmapSlider::Pos2Pixel(int position) const {
  const int start = NearMargin() + ThumbLength() / 2;
  const int length = TrackLength();
  if (maximum_ == minimum_ || length <= 0)
    return start;
  // With a track of 170, margins of 5, a thumb of 20 and a range of 0 to 100, the start is 5 + 10
  // = 15 and position 50 lands on 85 + 15 = 100.
  return int(std::trunc(double(position - minimum_) / (maximum_ - minimum_) * length)) + start;
}

int CBitmapSlider::Pixel2Pos(int pixel) const {
  const int length = TrackLength();
  if (maximum_ == minimum_ || length <= 0)
    return minimum_;
  // The inverse, cut towards zero as well, so a round trip can lose a step: with the same sizes
  // position 33 goes to pixel 71, and pixel 71 comes back as 56 / 170 * 100 = 32.9, which is 32.
  return int(
      std::trunc(double(pixel - ThumbLength() / 2 - NearMargin()) / length * (maximum_ - minimum_) +
                 minimum_));
}

void CBitmapSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled())
    return QWidget::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  dragging_ = true;
  const int along = Along(event->position().toPoint());
  const int offset = along - Pos2Pixel(position_);
  // A press on the thumb keeps its distance from the centre, so the thumb does not jump: centre
  // 100, press at 107, offset 7. A press elsewhere on the track brings the centre to the mouse.
  dragOffset_ = std::abs(offset) <= ThumbLength() / 2 ? offset : 0;
  DragTo(along);
  update();
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && isEnabled())
    DragTo(Along(event->position().toPoint()));
}

void CBitmapSlider::DragTo(int coordinate) {
  const int low = NearMargin() + ThumbLength() / 2;
  const int high = ChannelLength() - FarMargin() - ThumbLength() / 2;
  const int wanted = std::max(std::min(coordinate - dragOffset_, high), low);
  // Compared in pixels, since converting the place of an unmoved thumb back could lower the
  // position by a step. A plain click on the thumb therefore leaves the position alone.
  if (wanted == Pos2Pixel(position_))
    return;
  position_ = std::max(std::min(Pixel2Pos(wanted), maximum_), minimum_);
  update();
  // Posted for each change of pixel, so on a coarse range the same position can arrive more than
  // once.
  PostToParent(this, WM_BITMAPSLIDER_MOVING, WPARAM(GetDlgCtrlID(this)), position_);
}

void CBitmapSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled())
    return QWidget::mouseReleaseEvent(event);
  dragging_ = false;
  update();
  PostToParent(this, WM_BITMAPSLIDER_MOVED, WPARAM(GetDlgCtrlID(this)), position_);
}

void CBitmapSlider::keyPressEvent(QKeyEvent* event) {
  int wanted = position_;
  switch (event->key()) {
  case Qt::Key_PageUp: wanted = position_ - pageSize_; break;
  case Qt::Key_PageDown: wanted = position_ + pageSize_; break;
  case Qt::Key_End: wanted = maximum_; break;
  case Qt::Key_Home: wanted = minimum_; break;
  case Qt::Key_Left:
  case Qt::Key_Up: wanted = position_ - 1; break;
  case Qt::Key_Right:
  case Qt::Key_Down: wanted = position_ + 1; break;
  default: return QWidget::keyPressEvent(event);
  }
  // A key pressed at the end of the range is held there and still posts WM_BITMAPSLIDER_MOVED.
  position_ = std::max(std::min(wanted, maximum_), minimum_);
  update();
  PostToParent(this, WM_BITMAPSLIDER_MOVED, WPARAM(GetDlgCtrlID(this)), position_);
}

void CBitmapSlider::focusInEvent(QFocusEvent* event) {
  update();
  QWidget::focusInEvent(event);
}

void CBitmapSlider::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

void CBitmapSlider::changeEvent(QEvent* event) {
  // A disabled slider passes the release on without ending the drag, so the drag ends here;
  // otherwise moves would drag again once it was enabled. No WM_BITMAPSLIDER_MOVED is posted.
  if (event->type() == QEvent::EnabledChange && !isEnabled() && dragging_) {
    dragging_ = false;
    update();
  }
  QWidget::changeEvent(event);
}

// Repeats the image across the width, each piece taken from the destination's x modulo the
// image's width and from the destination's own y.
void CBitmapSlider::PaintTiled(QImage* buffer, const QRect& dest, const QImage& image,
                               const QImage* mask) const {
  if (image.isNull() || dest.isEmpty())
    return;
  for (int x = dest.left(); x <= dest.right();) {
    // Taking the start modulo the width keeps the pattern in step across the split: with an image
    // 10 wide, a part from x = 95 begins at source column 5 for 5 pixels, then goes on from column
    // 0.
    const int sourceX = x % image.width();
    const int width = std::min(image.width() - sourceX, dest.right() + 1 - x);
    DrawMasked(buffer, QPoint(x, dest.top()), image, mask,
               QRect(sourceX, dest.top(), width, dest.height()));
    x += width;
  }
}

void CBitmapSlider::PaintChannel(QImage* buffer, int centre) const {
  const Bitmaps& c = channel_;
  const QImage* normalMask = c.transparent ? &c.normalMask : nullptr;
  const QImage* activeMask = c.transparent ? &c.activeMask : nullptr;
  const QRect whole(0, 0, channelWidth_, channelHeight_);
  const bool disabledLook = !isEnabled() && !thumb_.hasDisabled && c.hasDisabled;
  // Enabled, or disabled with a disabled thumb, the channel is split into active and normal;
  // disabled with only the channel's own disabled image, into disabled and normal. Otherwise the
  // normal image fills it.
  if (!c.hasActive || !(isEnabled() || thumb_.hasDisabled || disabledLook)) {
    PaintTiled(buffer, whole, c.normal, normalMask);
    return;
  }
  // Split at the thumb centre; each part uses the other image's mask.
  QRect before = whole, after = whole;
  if (vertical_) {
    // QRect edges are inclusive: a centre of 100 gives rows up to 99 and rows from 100, with no
    // overlap.
    before.setBottom(centre - 1);
    after.setTop(centre);
  } else {
    before.setRight(centre - 1);
    after.setLeft(centre);
  }
  PaintTiled(buffer, before, disabledLook ? c.disabled : c.active, normalMask);
  PaintTiled(buffer, after, c.normal, activeMask);
}

void CBitmapSlider::PaintThumb(QImage* buffer, int centre) const {
  const Bitmaps& t = thumb_;
  if (!isEnabled() && !t.hasDisabled)
    return;
  const QImage* image = &t.normal;
  if (dragging_ && t.hasActive)
    image = &t.active;
  else if (!isEnabled() && t.hasDisabled)
    image = &t.disabled;
  const QPoint place = vertical_ ? QPoint(marginLeft_, centre - thumbHeight_ / 2)
                                 : QPoint(centre - thumbWidth_ / 2, marginTop_);
  DrawMasked(buffer, place, *image, t.transparent ? &t.normalMask : nullptr, image->rect());
}

void CBitmapSlider::paintEvent(QPaintEvent*) {
  // A transparent channel (or none) lets the parent's background, which Qt has painted already,
  // show through; otherwise the buffer starts with the window colour.
  QImage buffer(size(), QImage::Format_ARGB32_Premultiplied);
  if (!channel_.loaded || channel_.transparent)
    buffer.fill(Qt::transparent);
  else
    buffer.fill(palette().color(QPalette::Window));
  const int centre = Pos2Pixel(position_);
  if (channel_.loaded)
    PaintChannel(&buffer, centre);
  if (thumb_.loaded)
    PaintThumb(&buffer, centre);
  if (drawFocusRect_ && hasFocus()) {
    QPainter painter(&buffer);
    // Inverts the pixels beneath, so the frame stands out on light and dark images alike; the
    // pen's colour has no effect.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  QPainter(this).drawImage(0, 0, buffer);
}
