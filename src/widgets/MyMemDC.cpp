#include "widgets/MyMemDC.h"

#include <QPagedPaintDevice>

bool IsPrintDevice(const QPaintDevice* device) {
  return dynamic_cast<const QPagedPaintDevice*>(device) != nullptr;
}

CMyMemDC::CMyMemDC(QPainter* target, const QRect* rect, bool copyFirst) : m_target(target) {
  if (!target || !target->isActive())
    return;
  if (rect)
    m_rect = *rect;
  else if (target->hasClipping())
    m_rect = target->clipBoundingRect().toAlignedRect();
  else
    m_rect = QRect(0, 0, target->device()->width(), target->device()->height());
  m_buffered = !IsPrintDevice(target->device()) && !m_rect.isEmpty();
  if (!m_buffered)
    return;
  m_buffer = QImage(m_rect.size(), QImage::Format_ARGB32_Premultiplied);
  // What the target shows is kept by composing a transparent buffer over it at the end, so
  // untouched pixels stay as they are and drawing with transparency blends with the screen.
  m_buffer.fill(copyFirst ? QColor(Qt::transparent) : target->background().color());
  m_painter.emplace(&m_buffer);
  m_painter->setWindow(m_rect);
  m_painter->setViewport(QRect(QPoint(0, 0), m_rect.size()));
  m_painter->setFont(target->font());
  m_painter->setPen(target->pen());
  m_painter->setBackground(target->background());
}

CMyMemDC::~CMyMemDC() {
  if (!m_buffered || !m_painter)
    return;
  m_painter->end();
  m_target->save();
  m_target->setCompositionMode(QPainter::CompositionMode_SourceOver);
  m_target->drawImage(m_rect.topLeft(), m_buffer);
  m_target->restore();
}

QPainter* CMyMemDC::painter() { return m_buffered ? &*m_painter : m_target; }
