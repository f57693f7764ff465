#include "events/RecordExport.h"

#include "adapters/RecordFile.h"
#include "events/RecordPlayer.h"
#include "events/StreamToAviConverter.h"

#include <QFile>

#include <memory>

namespace {

bool InRange(const QDateTime& at, const QDateTime& from, const QDateTime& to) {
  return (!from.isValid() || at >= from) && (!to.isValid() || at <= to);
}

} // namespace

qint64 ExportRecordingsToAvi(const std::vector<RecordingItem>& files, const QDateTime& from,
                             const QDateTime& to, const QString& target, QString* note) {
  note->clear();
  std::unique_ptr<StreamToAviConverter> avi;
  QStringList damaged;
  for (const RecordingItem& file : files) {
    RecordFileReader reader;
    QString error;
    if (!reader.Open(file.path, &error)) {
      damaged << QStringLiteral("%1: %2").arg(file.path, error);
      continue;
    }
    if (!avi) {
      // The first file's header gives the video's rate and size.
      QFile head(file.path);
      if (!head.open(QIODevice::ReadOnly)) {
        damaged << QStringLiteral("%1: %2").arg(file.path, head.errorString());
        continue;
      }
      const QByteArray header = head.read(RecordFile::kHeaderSize);
      avi = std::make_unique<StreamToAviConverter>(target, 0);
      if (!avi->IsOpen()) {
        *note = QStringLiteral("%1: cannot be written").arg(target);
        return -1;
      }
      avi->Feed(int(header.size()), header.data());
    }
    const int fps = reader.FrameRate() > 0 ? reader.FrameRate() : 25;
    QByteArray payload;
    bool key = false;
    for (qint64 index = 0; reader.Next(&payload, &key, &error); ++index) {
      if (!InRange(file.start.addMSecs(RecordPlayer::FrameTimeMs(index, fps)), from, to))
        continue;
      const QByteArray chunk = RecordFile::VideoChunk(payload, key);
      avi->Feed(int(chunk.size()), chunk.data());
    }
    if (!error.isEmpty())
      damaged << QStringLiteral("%1: %2").arg(file.path, error);
  }
  if (!avi) {
    *note = damaged.isEmpty() ? QStringLiteral("no recording to export") : damaged.join(u'\n');
    return -1;
  }
  const qint64 frames = avi->VideoFrames();
  if (!avi->Close()) {
    *note = QStringLiteral("%1: cannot be written").arg(target);
    return -1;
  }
  if (frames == 0) {
    QFile::remove(target);
    damaged.prepend(QStringLiteral("no frame in the range"));
    *note = damaged.join(u'\n');
    return -1;
  }
  *note = damaged.join(u'\n');
  return frames;
}
