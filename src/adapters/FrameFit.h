#pragma once
// Fitting a decoded picture to the size its window shows it at, on the decoding thread while the
// picture is still in that CPU's cache: the window then copies the frame as it is, instead of
// gathering the pixels of a picture that has left every cache (which cost more than the decode's
// share of the frame). Nearest pixel, as the window's own scaling did.

#include <QImage>
#include <QRect>
#include <QSize>

// The size to fit a part of a picture (part, in decoded pixels) into for a window of shown
// device pixels, keepAspect as the window shows it; empty when the decoded part is to be shown as
// it is: an unknown window size, or one that is not smaller than the part in both directions
// (a window larger than the picture scales it up itself).
QSize FittedFrameSize(QSize part, QSize shown, bool keepAspect);

// Scales part of from (32-bit pixels) into the whole of to (32-bit pixels), nearest pixel.
void ScaleNearest(const QImage& from, QRect part, QImage& to);
