#pragma once
// Exports local recordings to an AVI file that ordinary players open (Motion-JPEG, through the
// stream converter): one file whole, or the frames of a time range across the cut files of one
// channel, in the order they were recorded.

#include "events/PlaybackRules.h"

#include <QDateTime>
#include <QString>

#include <vector>

// Writes the frames of the files (oldest first) whose times lie from `from` to `to` (an invalid
// end leaves that side open) into target. The frames written, or -1 with the reason in note; a
// damaged file gives its frames before the damage and a note that says so.
qint64 ExportRecordingsToAvi(const std::vector<RecordingItem>& files, const QDateTime& from,
                             const QDateTime& to, const QString& target, QString* note);
