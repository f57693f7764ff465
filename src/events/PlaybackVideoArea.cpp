/*
 * Keeps the frame it was given last and draws it centred on black; SetPicture only stores the
 * frame and asks for a repaint, and paintEvent draws it later.
 */
#include "events/PlaybackVideoArea.h"

#include <QPainter>

PlaybackVideoArea::PlaybackVideoArea(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PlaybackVideoArea"));
  // Tells Qt not to clear the background first, so paintEvent has to cover the whole area itself;
  // its black fill does that for the margins too.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlaybackVideoArea::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

QRect PlaybackVideoArea::PictureRect() const {
  if (picture_.isNull())
    return {};
  // A 1920x1080 frame in an 800x600 area becomes 800x450 and starts 75 pixels down.
  const QSize size = picture_.size().scaled(this->size(), Qt::KeepAspectRatio);
  return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void PlaybackVideoArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (!picture_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(PictureRect(), picture_);
  }
}
