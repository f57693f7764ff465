/*
 * Gives a frameless dialog its shape, picture and movement. Each resize cuts the window to a new
 * rounded mask, and painting stretches the background over the client area. A left press starts a
 * drag and settles who carries it out: the window system if it accepts, otherwise the move
 * handler, until the release clears both flags.
 */
#include "widgets/BaseDialog.h"

#include "widgets/SkinLayout.h"

#include "foundation/ImagePainting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

QRegion RoundedWindowRegion(QSize size, int ellipseWidth, int ellipseHeight) {
  QPainterPath path;
  // The ellipse sizes are full axes and addRoundedRect takes radii, hence the halves: 50 gives a
  // radius of 25.
  path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), ellipseWidth / 2.0,
                      ellipseHeight / 2.0);
  return QRegion(path.toFillPolygon().toPolygon());
}

TBaseDialog::TBaseDialog(UINT templateId, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_templateId(templateId),
      m_background(Skin::MainPath(QStringLiteral("DlgBG_background.png"))) {
  // The background covers the window, and where it is missing the window stays unerased.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TBaseDialog::paintEvent(QPaintEvent*) {
  if (m_background.isNull())
    return;
  QPainter painter(this);
  PaintImage(&painter, rect(), &m_background, TRUE);
}

void TBaseDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  setMask(RoundedWindowRegion(size(), m_ellipseWidth, m_ellipseHeight));
}

void TBaseDialog::mousePressEvent(QMouseEvent* event) {
  QDialog::mousePressEvent(event);
  if (event->button() != Qt::LeftButton)
    return;
  m_dragging = TRUE;
  // The window system moves the window when it can; otherwise the moves below do.
  QWindow* window = windowHandle();
  m_movingByHand = !(window && window->startSystemMove());
  // Where in the window the press fell: at (130, 90) with the window at (100, 50) it is (30, 40),
  // so a later move to (200, 200) puts the top left corner at (170, 160).
  m_grabOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TBaseDialog::mouseMoveEvent(QMouseEvent* event) {
  QDialog::mouseMoveEvent(event);
  if (m_dragging && m_movingByHand && (event->buttons() & Qt::LeftButton))
    move(event->globalPosition().toPoint() - m_grabOffset);
}

void TBaseDialog::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    m_dragging = FALSE;
    m_movingByHand = false;
  }
  QDialog::mouseReleaseEvent(event);
}
