#pragma once
// Exports local recordings to an AVI file that ordinary players open (Motion-JPEG, through the
// stream converter): one file whole, or the frames of a time range across the cut files of one
// channel, in the order they were recorded. The AVI is written beside the target and renamed onto
// it only when it is whole (ReplaceFileWhole): a failed or killed export leaves nothing behind,
// and an existing target stays as it was.

#include "events/AviWriter.h"
#include "events/PlaybackRules.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// Writes the frames of the files (oldest first) whose times lie from `from` to `to` (an invalid
// end leaves that side open) into target. The frames written, or -1 with the reason in note; a
// damaged file gives its frames before the damage and a note that says so. A file still being
// recorded gives the frames written so far and is no damage: recording, when given, names each
// such file with the time of its last frame ("path (HH:mm:ss)"). riffBytes: the size of the
// AVI's parts (AviWriter).
qint64 ExportRecordingsToAvi(const std::vector<RecordingItem>& files, const QDateTime& from,
                             const QDateTime& to, const QString& target, QString* note,
                             QStringList* recording = nullptr,
                             qint64 riffBytes = AviWriter::kRiffBytes);
