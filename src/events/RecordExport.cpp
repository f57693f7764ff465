#include "events/RecordExport.h"

#include "adapters/RecordFile.h"
#include "events/RecordPlayer.h"
#include "events/RegularFile.h"
#include "events/StreamToAviConverter.h"
#include "foundation/FileSystem.h"
#include "foundation/LanTable.h"
#include "platform/Format.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// A new hidden file beside the target, named after it; "" when the folder takes none.
QString AsideFile(const QString& target, QString* error) {
  const QFileInfo info(target);
  QTemporaryFile aside(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                       QStringLiteral(".XXXXXX.part"));
  aside.setAutoRemove(false);
  if (!aside.open()) {
    *error = aside.errorString();
    return {};
  }
  return aside.fileName();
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
  QString error;
  const QString aside = AsideFile(target, &error);
  if (aside.isEmpty()) {
    *note = CannotWrite(target, error);
    return -1;
  }
  std::unique_ptr<StreamToAviConverter> avi;
  QStringList damaged, growing;
  Convert(
      files, from, to,
      [&]() -> StreamToAviConverter* {
        avi = std::make_unique<StreamToAviConverter>(aside, 0, riffBytes);
        return avi->IsOpen() ? avi.get() : nullptr;
      },
      &damaged, &growing);
  const auto fail = [&](const QString& why) {
    avi.reset();
    QFile::remove(aside);
    *note = why;
    return qint64(-1);
  };
  if (!avi)
    return fail(damaged.isEmpty() ? GetLanText(13709) : damaged.join(u'\n'));
  const bool whole = avi->IsOpen() && !avi->Failed() && avi->Close();
  if (!whole)
    return fail(CannotWrite(target, avi->Error()));
  const qint64 frames = avi->VideoFrames();
  if (frames == 0) {
    damaged.prepend(GetLanText(13710));
    return fail(damaged.join(u'\n'));
  }
  // Read by whoever may read the folder, as a file saved there would be.
  QFile::setPermissions(aside,
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  if (std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(target).constData()) != 0)
    return fail(CannotWrite(target, QString::fromLocal8Bit(std::strerror(errno))));
  *note = damaged.join(u'\n');
  if (recording)
    *recording = growing;
  return frames;
}
