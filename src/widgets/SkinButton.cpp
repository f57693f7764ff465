/*
 * Turns mouse input on a skinned button into calls on its dialog, and cuts the button's four state
 * pictures out of the panel's images. Presses and clicks are reported by index, moves by name.
 */
#include "widgets/SkinButton.h"

#include "widgets/SkinDialog.h"

#include <QMouseEvent>

CSkinButton::CSkinButton(CSkinDialog* dialog, const QString& name, int index)
    : CBitmapBtn(dialog), m_dialog(dialog), m_name(name), m_index(index) {}

void CSkinButton::SetSkinImages(const SkinStateImages& images, const QRect& rect) {
  SetBitmaps(CropBitmap(images.main, rect), CropBitmap(images.over, rect),
             CropBitmap(images.down, rect), CropBitmap(images.disabled, rect));
}

void CSkinButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    SetHover(TRUE);
    m_dialog->DispatchButtonPressed(m_index);
  }
  CBitmapBtn::mousePressEvent(event);
}

void CSkinButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    SetHover(FALSE);
    // The hook may reload the skin, but FreeSkin removes controls with deleteLater, so this button
    // still exists for the base call below.
    m_dialog->DispatchButtonClicked(m_index);
  }
  CBitmapBtn::mouseReleaseEvent(event);
}

void CSkinButton::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  m_dialog->OnSkinMouseMove(m_name, at.x(), at.y());
  CBitmapBtn::mouseMoveEvent(event);
}
