#include "adapters/FrameFit.h"

#include <vector>

QSize FittedFrameSize(QSize part, QSize shown, bool keepAspect) {
  if (shown.isEmpty() || part.isEmpty())
    return {};
  const QSize fit = keepAspect ? part.scaled(shown, Qt::KeepAspectRatio) : shown;
  if (fit.isEmpty() || fit.width() > part.width() || fit.height() > part.height() || fit == part)
    return {};
  return fit;
}

void ScaleNearest(const QImage& from, QRect part, QImage& to) {
  const int w = to.width(), h = to.height();
  if (w <= 0 || h <= 0 || part.isEmpty() || !from.rect().contains(part))
    return;
  // The pixel under each target pixel's centre.
  thread_local std::vector<int> columns;
  columns.resize(size_t(w));
  for (int x = 0; x < w; ++x)
    columns[size_t(x)] = part.x() + int((2 * qint64(x) + 1) * part.width() / (2 * qint64(w)));
  for (int y = 0; y < h; ++y) {
    const int sy = part.y() + int((2 * qint64(y) + 1) * part.height() / (2 * qint64(h)));
    const auto* source = reinterpret_cast<const quint32*>(from.constScanLine(sy));
    auto* target = reinterpret_cast<quint32*>(to.scanLine(y));
    for (int x = 0; x < w; ++x)
      target[x] = source[columns[size_t(x)]];
  }
}
