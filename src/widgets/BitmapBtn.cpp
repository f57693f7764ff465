/*
 * Turns the button's flags into one of its bitmaps and paints it with the caption on top. A change
 * of the checked or hover flag asks for a repaint; paintEvent then reads the pressed and disabled
 * bits from Qt and hands them to DrawItem, which chooses the bitmap by the same function as
 * CurrentImage. The tool tip's active flag is looked at when Qt asks for the tip.
 */
#include "widgets/BitmapBtn.h"

#include "widgets/OwnerDrawState.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The enum's order is the index into m_bitmaps, so a new value needs a larger array.
int slot(BitmapBtnImage which) { return int(which); }

} // namespace

BitmapBtnImage ChooseBitmapBtnImage(BOOL toggle, BOOL checked, BOOL hover, BOOL pressed,
                                    BOOL disabled) {
  if (toggle)
    return checked ? BitmapBtnImage::Down : BitmapBtnImage::Normal;
  // A checked push button under the mouse goes on to the tests below: it shows Over, or Down while
  // pressed.
  if (checked && !hover)
    return BitmapBtnImage::Down;
  if (pressed)
    return BitmapBtnImage::Down;
  if (hover)
    return BitmapBtnImage::Over;
  if (disabled)
    return BitmapBtnImage::Disabled;
  return BitmapBtnImage::Normal;
}

CBitmapBtn::CBitmapBtn(QWidget* parent) : QAbstractButton(parent) {
  // Owner-drawn and out of the tab order; moves arrive without a button held, for the hover.
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_NoSystemBackground);
}

void CBitmapBtn::SetBitmaps(const QImage& normal, const QImage& over, const QImage& down,
                            const QImage& disabled) {
  m_bitmaps[slot(BitmapBtnImage::Normal)] = normal;
  m_bitmaps[slot(BitmapBtnImage::Over)] = over;
  m_bitmaps[slot(BitmapBtnImage::Down)] = down;
  m_bitmaps[slot(BitmapBtnImage::Disabled)] = disabled;
  update();
}

void CBitmapBtn::SetChecked(BOOL checked) {
  if (checked == m_checked)
    return;
  m_checked = checked;
  update();
}

void CBitmapBtn::InitToolTip() {
  if (m_hasTool)
    return;
  m_tooltipActive = FALSE;
}

void CBitmapBtn::SetTooltipText(const QString& text) {
  InitToolTip();
  // Must come before ActivateTooltip, which ignores the call while there is no tool.
  m_hasTool = TRUE;
  setToolTip(text);
  ActivateTooltip(TRUE);
}

void CBitmapBtn::ActivateTooltip(BOOL activate) {
  if (m_hasTool)
    m_tooltipActive = activate;
}

BitmapBtnImage CBitmapBtn::CurrentImage() const {
  const UINT state = DrawState();
  return ChooseBitmapBtnImage(m_toggle, m_checked, m_hover, (state & ODS_SELECTED) != 0,
                              (state & ODS_DISABLED) != 0);
}

const QImage& CBitmapBtn::Bitmap(BitmapBtnImage which) const { return m_bitmaps[slot(which)]; }

UINT CBitmapBtn::DrawState() const {
  UINT state = 0;
  if (isDown())
    state |= ODS_SELECTED;
  if (!isEnabled())
    state |= ODS_DISABLED;
  return state;
}

void CBitmapBtn::DrawItem(QPainter* painter, const QRect& rect, UINT state) const {
  const bool pressed = (state & ODS_SELECTED) != 0;
  const bool disabled = (state & ODS_DISABLED) != 0;
  const QImage& face =
      Bitmap(ChooseBitmapBtnImage(m_toggle, m_checked, m_hover, pressed, disabled));
  // Drawn unscaled from the bitmap's top left corner: a larger bitmap is cropped to rect, a
  // smaller one leaves the rest of rect as it was.
  if (!face.isNull())
    painter->drawImage(rect.topLeft(), face, QRect(QPoint(0, 0), rect.size()));
  if (text().isEmpty())
    return;
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(1.2); // twelve tenths of a point, as the skin has always had it
  painter->save();
  painter->setFont(font);
  const int flags = Qt::TextShowMnemonic;
  const QSize extent = QFontMetrics(font).size(flags, text());
  // Centres the caption: a rect from 0 with width 100 and a text 40 wide give 50 - 20 = 30.
  QPoint at((2 * rect.left() + rect.width()) / 2 - extent.width() / 2,
            (2 * rect.top() + rect.height()) / 2 - extent.height() / 2);
  if (pressed)
    at += QPoint(1, 1);
  const QRect box(at, extent);
  if (disabled) {
    // The embossed look: a light copy one pixel down and right under a shadowed one.
    painter->setPen(palette().color(QPalette::Light));
    painter->drawText(box.translated(1, 1), flags, text());
    painter->setPen(palette().color(QPalette::Dark));
  } else {
    painter->setPen(Qt::white);
  }
  painter->drawText(box, flags, text());
  painter->restore();
}

void CBitmapBtn::SetHover(BOOL hover) {
  if (hover == m_hover)
    return;
  m_hover = hover;
  update();
}

bool CBitmapBtn::event(QEvent* event) {
  // Reporting the event as handled keeps QWidget from showing the tip.
  if (event->type() == QEvent::ToolTip && !m_tooltipActive)
    return true;
  return QAbstractButton::event(event);
}

void CBitmapBtn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawItem(&painter, rect(), DrawState());
}

void CBitmapBtn::mouseMoveEvent(QMouseEvent* event) {
  QAbstractButton::mouseMoveEvent(event);
  const bool leftHeld = (event->buttons() & Qt::LeftButton) != 0;
  // Once a held press has left the button, dragging it back in does not light it again; the hover
  // returns with a move after the release.
  if (leftHeld && !m_hover)
    return;
  // While a button is held Qt keeps sending moves from outside the widget, so the position has to
  // be tested.
  SetHover(rect().contains(event->position().toPoint()) ? TRUE : FALSE);
}

void CBitmapBtn::leaveEvent(QEvent* event) {
  SetHover(FALSE);
  QAbstractButton::leaveEvent(event);
}

void CBitmapBtn::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  SetHover(FALSE);
}
