/*
 * Shows a crop of the panel's main image as a label's background and reports left clicks by index
 * and moves by name to the dialog. An optional scroll bar is kept at the right edge through
 * resizeEvent.
 */
#include "widgets/SkinLabel.h"

#include "widgets/SkinDialog.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>

CSkinLabel::CSkinLabel(CSkinDialog* dialog, const QString& name, int index)
    : CAnimatedLabel(dialog), m_dialog(dialog), m_name(name), m_index(index) {}

void CSkinLabel::SetSkinImage(const QImage& main, const QRect& rect) {
  SetBackground(CropBitmap(main, rect));
}

void CSkinLabel::AddVerticalScrollBar() {
  // A repeated call reuses the one bar, which the label owns as its parent.
  if (!m_scrollBar)
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
  m_scrollBar->setRange(0, 0);
  m_scrollBar->show();
  placeScrollBar();
}

void CSkinLabel::mouseReleaseEvent(QMouseEvent* event) {
  CAnimatedLabel::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton)
    return;
  // A hook that reloads the skin only defers this label's deletion, so update() still has a live
  // object.
  m_dialog->DispatchLabelClicked(m_index);
  update();
}

void CSkinLabel::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  m_dialog->OnSkinMouseMove(m_name, at.x(), at.y());
}

void CSkinLabel::resizeEvent(QResizeEvent* event) {
  CAnimatedLabel::resizeEvent(event);
  placeScrollBar();
}

void CSkinLabel::placeScrollBar() {
  if (!m_scrollBar)
    return;
  const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  m_scrollBar->setGeometry(width() - barWidth, 0, barWidth, height());
}
