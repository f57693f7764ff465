/*
 * Picks a reduced size for a picture and samples it down by nearest pixel. The NearestFit
 * constructor works out the source columns once, so that a row costs one table look-up per pixel;
 * ScaleNearest runs it over a whole image.
 */
#include "adapters/FrameFit.h"

#include <algorithm>

QSize FittedFrameSize(QSize part, QSize shown, bool keepAspect) {
  if (shown.isEmpty() || part.isEmpty())
    return {};
  const QSize fit = keepAspect ? part.scaled(shown, Qt::KeepAspectRatio) : shown;
  // A very flat part can round to nothing: 1000x1 kept in aspect within 100x100 gives 100x0, which
  // counts as no fit.
  if (fit.isEmpty() || fit.width() > part.width() || fit.height() > part.height() || fit == part)
    return {};
  return fit;
}

NearestFit::NearestFit(QRect part, QSize to)
    : part_(part), height_(std::max(1, to.height())), columns_(size_t(std::max(0, to.width()))) {
  // Doubling puts the sample at the pixel's centre in whole numbers: 6 columns into 4 take columns
  // 0, 2, 3 and 5.
  const qint64 w = qint64(columns_.size());
  for (qint64 x = 0; x < w; ++x)
    columns_[size_t(x)] = part.x() + int((2 * x + 1) * part.width() / (2 * w));
}

int NearestFit::SourceRow(int y) const {
  return part_.y() + int((2 * qint64(y) + 1) * part_.height() / (2 * qint64(height_)));
}

void NearestFit::FitRow(const quint32* __restrict source, quint32* __restrict target) const {
  // Local copies: the target's stores could otherwise alias the column table.
  const int* __restrict column = columns_.data();
  const size_t w = columns_.size();
  for (size_t x = 0; x < w; ++x)
    target[x] = source[column[x]];
}

void ScaleNearest(const QImage& from, QRect part, QImage& to) {
  if (to.isNull() || part.isEmpty() || !from.rect().contains(part))
    return;
  const NearestFit fit(part, to.size());
  for (int y = 0; y < to.height(); ++y)
    fit.FitRow(reinterpret_cast<const quint32*>(from.constScanLine(fit.SourceRow(y))),
               reinterpret_cast<quint32*>(to.scanLine(y)));
}
