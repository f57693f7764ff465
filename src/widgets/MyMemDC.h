#pragma once
// Double-buffered drawing into a rectangle of a painter's device: drawing goes into an
// off-screen image in the target's own coordinates, and the image is copied to the target when
// the object goes out of scope. On a printer (or PDF) device it draws straight on the target.
// Destroy it before the target painter ends.

#include <QImage>
#include <QPainter>
#include <QRect>

#include <optional>

class QPaintDevice;

// A printer or a PDF writer: a device that pages rather than shows.
bool IsPrintDevice(const QPaintDevice* device);

class CMyMemDC {
public:
  // No rectangle: the target's clip box, else its whole device. With copyFirst the buffer starts
  // as what the target already shows there (drawing nothing leaves it unchanged); otherwise as
  // the target's background colour.
  CMyMemDC(QPainter* target, const QRect* rect = nullptr, bool copyFirst = false);
  ~CMyMemDC();
  CMyMemDC(const CMyMemDC&) = delete;
  CMyMemDC& operator=(const CMyMemDC&) = delete;

  QPainter* operator->() { return painter(); }
  QPainter* painter();
  QRect Rect() const { return m_rect; }
  bool IsBuffered() const { return m_buffered; }

private:
  QPainter* m_target;
  QRect m_rect;
  bool m_buffered = false;
  QImage m_buffer;
  std::optional<QPainter> m_painter;
};
