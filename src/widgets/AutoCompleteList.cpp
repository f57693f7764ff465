/*
 * Keeps the candidates of a search box and shows the matching ones in a frameless window that does
 * not take the focus. search_ holds the candidates and display_ the rows now offered;
 * displayCount_, visibleRows_ and top_ describe which of them are in sight. FindString and
 * CopyList fill display_ and call ShowUnderOwner, which sizes, places and shows the window. The
 * owner then walks the rows with GetNextString, while a click selects a row and reports it to the
 * owner by message. Init has to come first, as it creates the scroll bar and measures the row
 * height.
 */
#include "widgets/AutoCompleteList.h"

#include "device/DeviceBase.h"
#include "foundation/DebugTrace.h"
#include "platform/Format.h"
#include "widgets/AutoCompleteEdit.h"
#include "widgets/ControlWindow.h"
#include "widgets/WidgetMessages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QThread>

#include <algorithm>

namespace {

// One set of lookup functions serves all lists and edits. The local static is created on first
// use, so it is ready whenever it is asked for.
AutoCompleteObjects& Objects() {
  static AutoCompleteObjects objects;
  return objects;
}

int ScrollBarExtent() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

bool LessNoCase(const QString& a, const QString& b) {
  return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// Upper-cases the letters A to Z only, as the byte-wise comparison does.
QString AsciiUpper(const QString& text) {
  QString upper = text;
  for (QChar& c : upper)
    if (c >= 'a' && c <= 'z')
      c = QChar(c.unicode() - 'a' + 'A');
  return upper;
}

} // namespace

void SetAutoCompleteObjects(AutoCompleteObjects objects) { Objects() = std::move(objects); }
const AutoCompleteObjects& GetAutoCompleteObjects() { return Objects(); }

CAutoCompleteList::CAutoCompleteList()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus) {
  // Together with the window flags this leaves the focus in the control, so the user can type on
  // while the list is open.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  // The window stays on top of others, so it must go when the user changes to another application.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
    if (s != Qt::ApplicationActive)
      hide();
  });
}

CAutoCompleteList::~CAutoCompleteList() = default;

void CAutoCompleteList::Init(CAutoCompleteEdit* owner) {
  if (!scrollBar_) {
    scrollBar_ = new QScrollBar(Qt::Vertical, this);
    scrollBar_->setFocusPolicy(Qt::NoFocus);
    connect(scrollBar_, &QScrollBar::valueChanged, this, &CAutoCompleteList::OnScroll);
  }
  owner_ = owner;
  displayCount_ = int(search_.size());
  scrollBar_->setValue(0);
  PlaceScrollBar();
  UpdateScrollRange();
  // At least 1, because the row calculations divide by it.
  itemHeight_ = std::max(QFontMetrics(QApplication::font()).height(), 1);
}

QRect CAutoCompleteList::ClientRect() const {
  return rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
}

QRect CAutoCompleteList::GripRect() const {
  const QRect client = ClientRect();
  const int extent = ScrollBarExtent();
  // right() and bottom() are the last pixels inside a QRect, hence the + 1: with right at 99 and
  // an extent of 16 the grip covers 84 to 99.
  return QRect(client.right() + 1 - extent, client.bottom() + 1 - extent, extent, extent);
}

QRect CAutoCompleteList::OwnerRect() const {
  QWidget* control = owner_ ? owner_->GetControl() : nullptr;
  return control ? QRect(control->mapToGlobal(QPoint(0, 0)), control->size()) : QRect();
}

// Where the control's parent stands on the screen; showEvent remembers it and OnTimer compares it
// to notice that the window was moved or resized.
QRect CAutoCompleteList::OwnerParentRect() const {
  QWidget* control = owner_ ? owner_->GetControl() : nullptr;
  QWidget* parent = control ? control->parentWidget() : nullptr;
  return parent ? QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size()) : QRect();
}

QString CAutoCompleteList::Upper(const QString& text) const {
  // Without find-all only A to Z lose their case, so accented letters then match only in the case
  // in which they were typed.
  return (mode_ & kFindAll) ? text.toUpper() : AsciiUpper(text);
}

// The text may stand anywhere in the candidate, not just at its start. upperText must already have
// passed through Upper, as only the candidate is converted here. With the prefix "@", the search
// text "@CD" finds "cdef".
bool CAutoCompleteList::Matches(const QString& candidate, const QString& upperText) const {
  const QString withPrefix = prefix_.isNull() ? candidate : QString(prefix_) + candidate;
  return Upper(withPrefix).contains(upperText);
}

// Builds the rows from the objects that RQueryDevice reports and from the candidates after start,
// then sorts both together. Returns -1 when there was nothing to search for, otherwise 1, even
// when nothing matched and the list was hidden. With showAll an empty text matches every
// candidate.
int CAutoCompleteList::FindString(const QString& text, int start, bool showAll) {
  if (!showAll && (!owner_ || text.isEmpty())) {
    hide();
    return -1;
  }
  const int before = displayCount_;
  display_.clear();
  const QString upper = Upper(text);
  std::vector<CDeviceBase*> found;
  // Objects are written as "name(GlobalID)", the form from which OnSelectResult finds the object
  // again.
  if (Objects().RQueryDevice && Objects().RQueryDevice(WideToAnsi(upper), &found))
    for (const CDeviceBase* object : found)
      if (object)
        display_.append(FormatText(u"%s(%d)", object->GetDeviceName(), object->GetGlobalID()));
  for (qsizetype i = std::max(start + 1, 0); i < search_.size(); ++i)
    if (Matches(search_[i], upper))
      display_.append(search_[i]);
  displayCount_ = int(display_.size());
  if (displayCount_ == 0) {
    hide();
    return 1;
  }
  ShowUnderOwner();
  if (displayCount_ != before)
    selected_ = -1;
  SortList();
  return 1;
}

// Shows the candidates in their stored order, without a search for objects.
void CAutoCompleteList::CopyList() {
  display_ = search_;
  displayCount_ = int(display_.size());
  if (displayCount_ > 0)
    ShowUnderOwner();
}

void CAutoCompleteList::ShowUnderOwner() {
  const QRect owner = OwnerRect();
  QSize size(owner.width(), std::min(displayCount_, kMaxRows) * itemHeight_ + 2 * kBorder);
  // Once the user has pressed the grip, lastSize_ is valid and its size replaces the one computed
  // from the rows; the position still follows the control.
  if (lastSize_.isValid())
    size = lastSize_.size();
  setGeometry(QRect(QPoint(owner.left(), owner.bottom() + 1), size));
  PlaceScrollBar();
  UpdateScrollRange();
  show();
  raise();
  update();
}

void CAutoCompleteList::SortList() {
  // A stable sort leaves entries that differ only in case in the order in which they were added.
  std::stable_sort(display_.begin(), display_.end(), LessNoCase);
}

void CAutoCompleteList::SortSearchList() {
  std::stable_sort(search_.begin(), search_.end(), LessNoCase);
}

void CAutoCompleteList::RemoveAll() {
  search_.clear();
  display_.clear();
  displayCount_ = 0;
}

// Without a valid selection the first row stands in, so an entry can be taken before any row was
// chosen. An empty list gives an empty text.
QString CAutoCompleteList::GetString() const {
  if (display_.isEmpty())
    return {};
  return selected_ >= 0 && selected_ < display_.size() ? display_[selected_] : display_[0];
}

// Moves the selection and returns the entry there. The page keys stop at the first and last row,
// while Up and Down wrap around; with nothing selected, Up goes to the last row and Down to the
// first.
QString CAutoCompleteList::GetNextString(int key) {
  const int count = displayCount_;
  int row = selected_;
  switch (key) {
  case Qt::Key_PageUp: row = std::max(selected_ - visibleRows_, 0); break;
  case Qt::Key_Home: row = 0; break;
  case Qt::Key_PageDown: row = std::min(selected_ + visibleRows_, count - 1); break;
  case Qt::Key_End: row = count - 1; break;
  case Qt::Key_Up: row = selected_ - 1; break;
  case Qt::Key_Down: row = selected_ + 1; break;
  default: break;
  }
  if (row < 0)
    row = count - 1;
  // Stored before the wrap below: with 5 rows, Down from row 4 leaves 5 here and selects row 0.
  // GetText refuses that index, and HandleKey then uses the control's text, which already holds
  // the entry.
  navigated_ = row;
  if (row >= count)
    row = 0;
  selected_ = row;
  EnsureVisible(row, count <= kAnimateUpTo);
  Refresh();
  return GetString();
}

bool CAutoCompleteList::SelectItem(int index) {
  if (index > displayCount_)
    return false;
  // -1 does not clear the selection; it brings the selected row into view without animation and
  // repaints.
  if (index == -1) {
    EnsureVisible(selected_, false);
    Refresh();
    return false;
  }
  selected_ = index;
  // EnsureVisible repaints by itself when the row was out of sight, so Refresh is needed only when
  // it was not.
  if (!EnsureVisible(index, displayCount_ <= kAnimateUpTo))
    Refresh();
  return true;
}

bool CAutoCompleteList::SelectString(const QString& text) {
  const int index = FindStringExact(-1, text);
  return index >= 0 && SelectItem(index);
}

int CAutoCompleteList::FindStringExact(int start, const QString& text) const {
  for (qsizetype i = std::max(start + 1, 0); i < display_.size(); ++i)
    if (display_[i] == text)
      return int(i);
  return -1;
}

// Looks only at the present rows, so an index kept from an earlier search can fail here; the
// caller's string is then left alone.
bool CAutoCompleteList::GetText(int index, QString& text) const {
  if (index < 0 || index >= display_.size())
    return false;
  text = display_[index];
  return true;
}

// Scrolls just far enough to show the row and returns whether it was out of sight. With 20 rows, 8
// of them visible and top_ at 0, row 10 moves top_ to 3, so that rows 3 to 10 show.
bool CAutoCompleteList::EnsureVisible(int index, bool animate) {
  const int count = displayCount_;
  auto step = [&](int delta) {
    top_ += delta;
    // Each step paints and then sleeps 10 ms in the calling thread, so 50 steps hold it for half a
    // second or more. Callers therefore animate only lists of up to kAnimateUpTo rows.
    if (animate) {
      Refresh();
      QThread::msleep(10);
    }
  };
  if (index > top_ + visibleRows_ - 1) {
    while (top_ < count - visibleRows_ && index > top_ + visibleRows_ - 1)
      step(+1);
  } else if (index < top_) {
    while (index < top_ && top_ > 0)
      step(-1);
  } else {
    return false;
  }
  Refresh();
  return true;
}

void CAutoCompleteList::Refresh() {
  if (scrollBar_) {
    // With its signals blocked the bar does not call OnScroll back for a position that top_
    // already has.
    const QSignalBlocker quiet(scrollBar_);
    scrollBar_->setValue(top_);
  }
  // repaint() draws at once; update() would wait for the event loop, and the steps of an animated
  // scroll would not be seen.
  if (isVisible())
    repaint();
}

void CAutoCompleteList::PlaceScrollBar() {
  if (!scrollBar_)
    return;
  const QRect client = ClientRect();
  const int extent = ScrollBarExtent();
  // The bar ends above the grip, which keeps the lower right corner.
  scrollBar_->setGeometry(client.right() + 1 - extent, client.top(), extent,
                          std::max(client.height() - extent, 0));
}

void CAutoCompleteList::UpdateScrollRange() {
  if (displayCount_ == 0 || !scrollBar_)
    return;
  // Only whole rows count. With room for 8 rows, 8 entries need no scroll bar and 9 do.
  visibleRows_ = ClientRect().height() / itemHeight_;
  const QSignalBlocker quiet(scrollBar_);
  scrollBar_->setRange(0, std::max(displayCount_ - visibleRows_, 0));
  scrollBar_->setPageStep(std::max(visibleRows_, 1));
  scrollBar_->setVisible(displayCount_ - 1 >= visibleRows_);
  // When rows went away or the window grew, top_ moves back so that no gap stays below the last
  // row: 10 rows, 8 visible and top_ at 5 give 2.
  if (displayCount_ < top_ + visibleRows_)
    top_ = std::max(displayCount_ - visibleRows_, 0);
  scrollBar_->setValue(top_);
}

void CAutoCompleteList::OnScroll(int value) {
  const int top = std::max(std::min(value, displayCount_ - visibleRows_), 0);
  if (top == top_)
    return;
  top_ = top;
  update();
}

// The smallest size the grip allows: the control's width and a height that leaves room for the
// scroll bar. A list whose rows all fit in less height may shrink to just its rows.
QSize CAutoCompleteList::MinTrackSize() const {
  const int extent = ScrollBarExtent();
  const int least = extent + 2 * extent + 2 * kBorder; // thumb, two arrows and the frame
  const int all = displayCount_ * itemHeight_ + 2 * kBorder;
  const int height = (displayCount_ - 1 < visibleRows_ && all < least) ? all : least;
  const int width = owner_ && owner_->GetControl() ? owner_->GetControl()->width() : 4 * extent;
  return {width, height};
}

int CAutoCompleteList::RowAt(QPoint pos) const {
  const QRect client = ClientRect();
  if (!client.contains(pos))
    return -1;
  // With top_ at 3, rows of 15 pixels and a point 40 pixels down, 40 / 15 gives 2 and the row is
  // 5. Empty space below the last row gives -1.
  const int row = top_ + (pos.y() - client.top()) / itemHeight_;
  return row < displayCount_ ? row : -1;
}

void CAutoCompleteList::paintEvent(QPaintEvent*) {
  const QPalette& pal = palette();
  // Everything is drawn into an image and copied to the window in one go, so that frequent
  // repaints do not flicker. The inner block ends its painter before the image is used.
  QImage buffer(size(), QImage::Format_RGB32);
  {
    QPainter p(&buffer);
    p.fillRect(rect(), pal.color(QPalette::WindowText)); // the frame
    const QRect client = ClientRect();
    p.fillRect(client, pal.color(QPalette::Base));
    p.setFont(QApplication::font());
    const bool bar = scrollBar_ && scrollBar_->isVisible();
    const int width = client.width() - (bar ? ScrollBarExtent() : 0);
    for (int i = top_; i < display_.size(); ++i) {
      const int y = client.top() + itemHeight_ * (i - top_);
      if (y > client.bottom())
        break;
      const QRect row(client.left() + 2, y, width - 2, itemHeight_);
      QColor text = pal.color(QPalette::Text);
      if (i == selected_) {
        p.fillRect(QRect(client.left(), y, width, itemHeight_), pal.color(QPalette::Highlight));
        text = pal.color(QPalette::HighlightedText);
      }
      p.setPen(text);
      // The prefix is only shown; GetString returns the entry without it.
      const QString entry = prefix_.isNull() ? display_[i] : QString(prefix_) + display_[i];
      p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                 p.fontMetrics().elidedText(entry, Qt::ElideRight, row.width()));
    }
    const QRect grip = GripRect();
    if (bar)
      p.fillRect(grip, pal.color(QPalette::Button));
    const QColor pens[4] = {pal.color(QPalette::Base), pal.color(QPalette::Button),
                            pal.color(QPalette::Dark), pal.color(QPalette::Dark)};
    p.setClipRect(grip);
    // Diagonals from the corner outwards, in four repeating pens, make the grooves of the grip;
    // the clip cuts off those that are longer than the grip.
    for (int i = 0; i < 20; ++i) {
      p.setPen(pens[i % 4]);
      p.drawLine(grip.right() - i, grip.bottom(), grip.right(), grip.bottom() - i);
    }
  }
  QPainter(this).drawImage(0, 0, buffer);
}

void CAutoCompleteList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceScrollBar();
  UpdateScrollRange();
  // The size is followed only after the grip was first pressed; until then the number of rows sets
  // the height at each search.
  if (lastSize_.isValid())
    lastSize_ = geometry();
}

void CAutoCompleteList::showEvent(QShowEvent* event) {
  // The list is a window of its own and does not move with the control's parent, so the parent's
  // place is polled while the list is open and a change hides it.
  SetTimer(kParentWatchTimer, kParentWatchMs);
  ownerParentRect_ = OwnerParentRect();
  QWidget::showEvent(event);
  setCursor(Qt::ArrowCursor);
}

void CAutoCompleteList::hideEvent(QHideEvent* event) {
  // Both timers stop here, whatever hid the list, so that a pending click timer cannot close a
  // list opened again soon after.
  KillTimer(kParentWatchTimer);
  KillTimer(kHideAfterClickTimer);
  selected_ = -1;
  top_ = 0;
  resizing_ = false;
  QWidget::hideEvent(event);
}

void CAutoCompleteList::OnTimer(UINT_PTR id) {
  if (id == kHideAfterClickTimer) {
    KillTimer(id);
    hide();
  } else if (id == kParentWatchTimer && OwnerParentRect() != ownerParentRect_) {
    hide();
  }
}

void CAutoCompleteList::keyPressEvent(QKeyEvent* event) {
  QWidget::keyPressEvent(event);
  if (event->key() == Qt::Key_Escape)
    hide();
}

void CAutoCompleteList::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::RightButton)
    return hide();
  if (event->button() != Qt::LeftButton)
    return;
  if (GripRect().contains(pos)) {
    lastSize_ = geometry();
    resizing_ = true;
    // The start point is in screen coordinates and each new size is computed from the start, so
    // limits reached on the way do not add up.
    resizeStart_ = event->globalPosition().toPoint();
    resizeStartSize_ = size();
    return;
  }
  if (!ClientRect().contains(pos))
    return hide();
  const int row = RowAt(pos);
  if (row < 0)
    return;
  // The row must be selected before the message is sent, because the owner fetches the entry with
  // GetString while handling it.
  SelectItem(row);
  if (owner_) {
    QWidget* control = owner_->GetControl();
    SendMessage(owner_->GetSafeHwnd(), WM_ACEDIT_NOTIFY, kAcEditEntryTaken, GetDlgCtrlID(control));
  }
  repaint();
  // The chosen row stays in sight a moment before the list goes.
  SetTimer(kHideAfterClickTimer, kHideAfterClickMs);
}

void CAutoCompleteList::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (resizing_) {
    const QSize least = MinTrackSize();
    const QPoint delta = event->globalPosition().toPoint() - resizeStart_;
    resize(std::max(resizeStartSize_.width() + delta.x(), least.width()),
           std::max(resizeStartSize_.height() + delta.y(), least.height()));
    return;
  }
  setCursor(GripRect().contains(pos) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
  const int row = RowAt(pos);
  // Hovering marks the row without writing to the control; the arrow keys go on from the marked
  // row.
  if (row >= 0 && row != selected_) {
    selected_ = row;
    update();
  }
}

void CAutoCompleteList::mouseReleaseEvent(QMouseEvent* event) {
  resizing_ = false;
  QWidget::mouseReleaseEvent(event);
}
