#pragma once
// Fitting a decoded picture to the size its window shows it at, on the decoding thread while the
// picture is still in that CPU's cache: the window then copies the frame as it is, instead of
// gathering the pixels of a picture that has left every cache (which cost more than the decode's
// share of the frame). Nearest pixel, as the window's own scaling did.

#include <QImage>
#include <QRect>
#include <QSize>

#include <vector>

// The size to fit a part of a picture (part, in decoded pixels) into for a window of shown
// device pixels, keepAspect as the window shows it; empty when the decoded part is to be shown as
// it is: an unknown window size, or one that is not smaller than the part in both directions
// (a window larger than the picture scales it up itself).
QSize FittedFrameSize(QSize part, QSize shown, bool keepAspect);

// Nearest-pixel fitting of part of a picture into a target size a row at a time, so that a
// decoder can fit each row while it is still in the cache: each target pixel takes the source
// pixel under its centre.
class NearestFit {
public:
  NearestFit(QRect part, QSize to);
  // The source row (in picture coordinates) that target row y takes; rises with y.
  int SourceRow(int y) const;
  // Fills a target row of 32-bit pixels from a source row's (x = 0 at the source's left edge).
  void FitRow(const quint32* source, quint32* target) const;

private:
  QRect part_;
  int height_;
  std::vector<int> columns_;
};

// Scales part of from (32-bit pixels) into the whole of to (32-bit pixels), nearest pixel.
void ScaleNearest(const QImage& from, QRect part, QImage& to);
