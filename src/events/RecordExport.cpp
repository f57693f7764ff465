#include "events/RecordExport.h"

#include "adapters/RecordFile.h"
#include "events/RecordPlayer.h"
#include "events/RegularFile.h"
#include "events/StreamToAviConverter.h"
#include "foundation/AtomicWrite.h"
#include "foundation/FileSystem.h"
#include "foundation/LanTable.h"
#include "platform/Format.h"

#include <QFile>

#include <functional>
#include <memory>

namespace {

// Why target could not be written, named by the disk's state first: a full disk gives a short
// write without a system error.
QString CannotWrite(const QString& target, const QString& systemText) {
  return FormatText(GetLanText(13708), target, WriteProblem(target, systemText));
}

bool InRange(const QDateTime& at, const QDateTime& from, const QDateTime& to) {
  return (!from.isValid() || at >= from) && (!to.isValid() || at <= to);
}

// Feeds the frames of the files in the range to the converter made on the first readable file.
// Where a file could not be read, damaged says so; a file still being recorded gives the frames
// written so far, and recording names it with the time of its last frame read.
void Convert(const std::vector<RecordingItem>& files, const QDateTime& from, const QDateTime& to,
             const std::function<StreamToAviConverter*()>& make, QStringList* damaged,
             QStringList* recording) {
  StreamToAviConverter* avi = nullptr;
  for (const RecordingItem& file : files) {
    RegularFile held;
    RecordFileReader reader;
    QString error;
    if (!held.Hold(file.path, &error) || !reader.Open(held.Path(), &error)) {
      *damaged << QStringLiteral("%1: %2").arg(file.path, error);
      continue;
    }
    if (!avi) {
      // The first file's header gives the video's rate.
      QFile head(held.Path());
      if (!head.open(QIODevice::ReadOnly)) {
        *damaged << QStringLiteral("%1: %2").arg(file.path, head.errorString());
        continue;
      }
      const QByteArray header = head.read(RecordFile::kHeaderSize);
      if (!(avi = make()))
        return;
      avi->Feed(int(header.size()), header.data());
    }
    const int fps = reader.FrameRate() > 0 ? reader.FrameRate() : 25;
    QByteArray payload;
    bool key = false;
    qint64 index = 0;
    for (; reader.Next(&payload, &key, &error) && !avi->Failed(); ++index) {
      if (!InRange(file.start.addMSecs(RecordPlayer::FrameTimeMs(index, fps)), from, to))
        continue;
      const QByteArray chunk = RecordFile::VideoChunk(payload, key);
      avi->Feed(int(chunk.size()), chunk.data());
    }
    if (avi->Failed())
      return;
    if ((error.isEmpty() || reader.CutAtEnd()) && RecordFile::IsBeingWritten(file.path)) {
      const QDateTime last =
          file.start.addMSecs(RecordPlayer::FrameTimeMs(std::max<qint64>(0, index - 1), fps));
      *recording << QStringLiteral("%1 (%2)").arg(file.path,
                                                  last.toString(QStringLiteral("HH:mm:ss")));
    } else if (!error.isEmpty()) {
      *damaged << QStringLiteral("%1: %2").arg(file.path, error);
    }
  }
}

} // namespace

qint64 ExportRecordingsToAvi(const std::vector<RecordingItem>& files, const QDateTime& from,
                             const QDateTime& to, const QString& target, QString* note,
                             QStringList* recording, qint64 riffBytes) {
  note->clear();
  QStringList damaged, growing;
  qint64 frames = 0;
  QString error, problem;
  const bool written = ReplaceFileWhole(
      target,
      [&](QIODevice& out, QString*) {
        std::unique_ptr<StreamToAviConverter> avi;
        Convert(
            files, from, to,
            [&]() -> StreamToAviConverter* {
              avi = std::make_unique<StreamToAviConverter>(&out, 0, riffBytes);
              return avi->IsOpen() ? avi.get() : nullptr;
            },
            &damaged, &growing);
        if (!avi) {
          problem = damaged.isEmpty() ? GetLanText(13709) : damaged.join(u'\n');
          return false;
        }
        if (!avi->IsOpen() || avi->Failed() || !avi->Close()) {
          problem = CannotWrite(target, avi->Error());
          return false;
        }
        if ((frames = avi->VideoFrames()) == 0) {
          damaged.prepend(GetLanText(13710));
          problem = damaged.join(u'\n');
          return false;
        }
        return true;
      },
      &error,
      // Read by whoever may read the folder, as a file saved there would be.
      0644);
  if (!written) {
    *note = problem.isEmpty() ? CannotWrite(target, error) : problem;
    return -1;
  }
  *note = damaged.join(u'\n');
  if (recording)
    *recording = growing;
  return frames;
}
