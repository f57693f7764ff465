/*
 * Draws a dialog's edge, caption and title itself and does the work of a window frame: closing,
 * dragging and laying out the content. CaptionArea and ClientArea split the dialog's rectangle,
 * and painting, hit testing and layout all take their geometry from these two. SetContent sizes
 * the dialog around a page, after which each resize event fits the page to the client area again.
 */
#include "widgets/FramedDialog.h"

#include "widgets/SkinPalette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace {
constexpr int kCloseSide = 24;
}

CFramedDialog::CFramedDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), close_(new QToolButton(this)) {
  close_->setObjectName(QStringLiteral("FrameClose"));
  close_->setText(QStringLiteral("\u2715"));
  close_->setAutoRaise(true);
  close_->setFocusPolicy(Qt::NoFocus);
  connect(close_, &QToolButton::clicked, this, &QDialog::reject);
}

QRect CFramedDialog::CaptionArea() const { return QRect(1, 1, width() - 2, kCaptionHeight); }

QRect CFramedDialog::ClientArea() const { return rect().adjusted(1, kCaptionHeight + 1, -1, -1); }

void CFramedDialog::CentreOver(const QWidget* window) {
  QRect place(QPoint(0, 0), size());
  // The window's geometry is in screen coordinates only when it is a top-level window, and the
  // dialog's move needs screen coordinates.
  place.moveCenter(window->geometry().center());
  move(place.topLeft());
}

void CFramedDialog::SetContent(QWidget* page) {
  // The size is read first because the page is stretched to the client area later on.
  const QSize size = page->size();
  page->setParent(this);
  content_ = page;
  // The difference between the dialog and its client area is what the frame takes: 2 pixels in
  // width and kCaptionHeight + 2 in height. A 400 by 300 page so makes a dialog 402 wide.
  resize(size + this->size() - ClientArea().size());
  // A hidden dialog gets its resize event only when it is shown, so the page is placed here as
  // well.
  page->setGeometry(ClientArea());
  // Changing the parent hides a widget, so the page has to be shown again.
  page->show();
}

void CFramedDialog::paintEvent(QPaintEvent*) {
  using namespace SkinPalette;
  QPainter p(this);
  p.fillRect(rect(), QColor(Window));
  const QRect caption = CaptionArea();
  p.fillRect(caption, QColor(Caption));
  p.fillRect(caption.left(), caption.bottom() - 1, caption.width(), 2, QColor(AccentDeep));
  QFont font = this->font();
  font.setBold(true);
  font.setPixelSize(14);
  p.setFont(font);
  p.setPen(QColor(Text));
  // Leaves room for the close button and the two accent rows. In a dialog 400 wide the caption
  // ends at x 398, the text at 362, and the button starts at 371.
  const QRect text = caption.adjusted(12, 0, -12 - kCloseSide, -2);
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
             p.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, text.width()));
  p.setPen(QColor(Frame));
  // The edge is drawn last, over the fill. A one-pixel outline reaches one pixel past the
  // rectangle's size, hence the -1.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CFramedDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowTitleChange)
    update(CaptionArea());
  QDialog::changeEvent(event);
}

void CFramedDialog::resizeEvent(QResizeEvent* event) {
  const QRect caption = CaptionArea();
  close_->setGeometry(caption.right() - kCloseSide - 3,
                      caption.top() + (caption.height() - 2 - kCloseSide) / 2, kCloseSide,
                      kCloseSide);
  if (content_)
    content_->setGeometry(ClientArea());
  QDialog::resizeEvent(event);
}

void CFramedDialog::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && CaptionArea().contains(event->position().toPoint())) {
    dragging_ = true;
    // The offset from the dialog's corner to the cursor stays fixed during a drag. Grabbed at
    // (510, 210) with the dialog at (500, 200) it is (10, 10), so a cursor at (610, 260) moves the
    // dialog to (600, 250).
    grab_ = event->globalPosition().toPoint() - pos();
  }
  QDialog::mousePressEvent(event);
}

void CFramedDialog::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && (event->buttons() & Qt::LeftButton))
    move(event->globalPosition().toPoint() - grab_);
  QDialog::mouseMoveEvent(event);
}

void CFramedDialog::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  QDialog::mouseReleaseEvent(event);
}
