#pragma once
// The length of an AVI recording, read from the video stream header near the start of the file.

#include "platform/WinTypes.h"

#include <QByteArrayView>
#include <QString>

// TRUE with the seconds when the first 1024 bytes hold a video stream header ("vids") that gives
// a length other than 0 seconds.
BOOL GetAviDuration(const QString& path, int* seconds);
BOOL GetAviDurationFromHead(QByteArrayView head, int* seconds);
